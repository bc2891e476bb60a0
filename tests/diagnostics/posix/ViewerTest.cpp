// The window search and the start of the debug viewer, against a private X server with windows
// of our own and a stand-in viewer that notes that it ran.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DiagTestSupport.h"
#include "posix/XServer.h"
#include "diagnostics/modToolDbg.h"
#include "platform/WindowSearch.h"
#include "text/Err.h"

namespace morvane::test {
namespace {

using namespace std::chrono_literals;

class ViewerTest : public DiagnosticsTest {};

#define START_X_SERVER(server) \
    XServer server;            \
    if (!server.Start()) GTEST_SKIP() << server.Why()

std::vector<platform::WindowHandle> gOrder;
std::int32_t NoteWindow(platform::WindowHandle w, std::intptr_t lParam) {
    gOrder.push_back(w);
    return lParam != 0 && static_cast<std::intptr_t>(gOrder.size()) >= lParam ? 0 : 1;
}

std::vector<platform::WindowHandle> EnumerationOrder(std::intptr_t stopAfter = 0) {
    gOrder.clear();
    platform::EnumWindows(&NoteWindow, stopAfter);
    return gOrder;
}

TEST_F(ViewerTest, WindowSearchMatchesTitlesCaseSensitively) {
    START_X_SERVER(server);
    XClient client;
    const auto viewer = client.CreateWindow("Trace \u2013 DebugView \u2013 host", std::nullopt);
    const auto lower = client.CreateWindow(std::nullopt, "debugview");
    const auto both = client.CreateWindow("\u03a9 Monitor", "Old title");
    const auto latin1 = client.CreateWindow(std::nullopt, "Caf\xe9 in Latin-1");
    client.CreateWindow(std::nullopt, std::nullopt);
    struct Case {
        const char* name;
        Text search;
        platform::WindowHandle expected;
    };
    const Case cases[] = {
        {"the word inside a longer title", u"DebugView", viewer},
        {"characters of Windows-1252 survive the round trip", u"\u2013 DebugView \u2013", viewer},
        {"lower case is another title", u"debugview", lower},
        {"upper case matches nothing", u"DEBUGVIEW", 0},
        {"_NET_WM_NAME before WM_NAME", u"Monitor", both},
        {"WM_NAME is not read when _NET_WM_NAME is there", u"Old title", 0},
        {"a character Windows-1252 lacks becomes ?", u"? Monitor", both},
        {"WM_NAME in Latin-1", u"Caf\u00e9 in", latin1},
        {"no title holds it", u"Explorer", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindWindowByTitle(c.search), c.expected);
    }
}

TEST_F(ViewerTest, WindowSearchStopsAtTheFirstMatchInEnumerationOrder) {
    START_X_SERVER(server);
    XClient client;
    const auto older = client.CreateWindow("DebugView one", std::nullopt);
    const auto newer = client.CreateWindow("DebugView two", std::nullopt);
    const auto order = EnumerationOrder();
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0], newer) << "topmost first";
    EXPECT_EQ(order[1], older);
    EXPECT_EQ(FindWindowByTitle(u"DebugView"), newer);
    EXPECT_EQ(EnumerationOrder(1).size(), 1u) << "the enumeration ends when the callback returns 0";
}

TEST_F(ViewerTest, WindowSearchSeesClientsInsideWindowManagerFrames) {
    START_X_SERVER(server);
    XClient client;
    const auto frame = client.CreateWindow(std::nullopt, std::nullopt);
    const auto inside = client.CreateWindow("DebugView", std::nullopt, frame);
    EXPECT_EQ(FindWindowByTitle(u"DebugView"), 0u) << "not a top-level window yet";
    client.SetClientList({inside});
    EXPECT_EQ(FindWindowByTitle(u"DebugView"), inside);
    EXPECT_EQ(EnumerationOrder(), (std::vector<platform::WindowHandle>{frame, inside}));
}

TEST_F(ViewerTest, WindowTextIsCutToTheBuffer) {
    START_X_SERVER(server);
    XClient client;
    const auto w = client.CreateWindow("Caf\u00e9 \u2603", std::nullopt);
    EXPECT_EQ(platform::GetWindowTextLengthA(w), 6);
    char buffer[8] = "xxxxxxx";
    EXPECT_EQ(platform::GetWindowTextA(w, buffer, 4), 3);
    EXPECT_EQ(std::string(buffer), "Caf");
    EXPECT_EQ(platform::GetWindowTextA(w, buffer, 8), 6);
    EXPECT_EQ(std::string(buffer), "Caf\xe9 ?");
    EXPECT_EQ(platform::GetWindowTextLengthA(0), 0);
}

TEST_F(ViewerTest, WithoutADisplayThereAreNoWindows) {
    EXPECT_FALSE(platform::EnumWindows(&NoteWindow, 0));
    EXPECT_EQ(FindWindowByTitle(u""), 0u);
    ScopedEnv display("DISPLAY", ":9999");
    EXPECT_FALSE(platform::EnumWindows(&NoteWindow, 0)) << "a display that is not there";
}

// What the stand-in viewer noted: its process, its session and the name it was started under.
struct ViewerNote {
    long pid = 0;
    long sid = 0;
    std::string argv0;
};

std::optional<ViewerNote> WaitForNote(const fs::path& file) {
    for (int i = 0; i < 500; ++i) {
        if (fs::exists(file)) {
            std::istringstream in(ReadBytes(file));
            ViewerNote note;
            in >> note.pid >> note.sid >> note.argv0;
            return note;
        }
        std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
}

// True once the process is gone and reaped: a zombie keeps its /proc entry.
bool WaitUntilReaped(long pid) {
    const fs::path entry = "/proc/" + std::to_string(pid);
    for (int i = 0; i < 500; ++i) {
        if (!fs::exists(entry)) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

enum class Beside { Nothing, Viewer, NotExecutable };

struct StartCase {
    const char* name;
    std::optional<std::string> window;  // a window with this title on a private display
    Beside beside;
    bool started;
    std::int32_t raised;  // the error StartDebugView passes on, 0 for none
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class ViewerStartTest : public ViewerTest, public testing::WithParamInterface<StartCase> {};

TEST_P(ViewerStartTest, StartsTheViewerOnlyWhenBesideAndNotRunning) {
    const StartCase& c = GetParam();
    std::optional<XServer> server;
    std::optional<XClient> client;
    if (c.window) {
        server.emplace();
        if (!server->Start()) GTEST_SKIP() << server->Why();
        client.emplace();
        client->CreateWindow(*c.window, std::nullopt);
    }
    const fs::path viewer = mProgramDir / "dbgview";
    if (c.beside != Beside::Nothing) fs::copy_file(MORVANE_TEST_DBGVIEW, viewer);
    if (c.beside == Beside::NotExecutable) fs::permissions(viewer, fs::perms::owner_read | fs::perms::owner_write);

    if (c.raised != 0) {
        try {
            StartDebugView();
            FAIL() << "a failed start reaches the caller";
        } catch (const VbError& e) {
            EXPECT_EQ(e.Record().Number, c.raised);
        }
    } else {
        StartDebugView();
    }

    const fs::path note = mProgramDir / "dbgview.ran";
    if (!c.started) {
        EXPECT_TRUE(mStarted.empty());
        EXPECT_FALSE(fs::exists(note));
        return;
    }
    ASSERT_EQ(mStarted, (std::vector<Text>{PathText(viewer)}));
    const auto ran = WaitForNote(note);
    ASSERT_TRUE(ran.has_value()) << "the viewer did not run";
    EXPECT_EQ(ran->argv0, "dbgview") << "started under its bare file name";
    EXPECT_EQ(ran->sid, ran->pid) << "detached into a session of its own";
    EXPECT_NE(ran->sid, static_cast<long>(::getsid(0)));
    EXPECT_TRUE(WaitUntilReaped(ran->pid)) << "the ended viewer stays behind as a zombie";
}

const StartCase kStartCases[] = {
    {"NothingBeside", std::nullopt, Beside::Nothing, false, 0},
    {"BesideAndNoDisplay", std::nullopt, Beside::Viewer, true, 0},
    {"BesideAndOnlyALowerCaseWindow", "debugview", Beside::Viewer, true, 0},
    {"BesideButItsWindowIsOpen", "Trace \u2013 DebugView \u2013 host", Beside::Viewer, false, 0},
    {"WindowOpenAndNothingBeside", "DebugView", Beside::Nothing, false, 0},
    {"BesideButNotExecutable", std::nullopt, Beside::NotExecutable, false, errc::PermissionDenied},
};

INSTANTIATE_TEST_SUITE_P(Cases, ViewerStartTest, testing::ValuesIn(kStartCases),
                         [](const testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace morvane::test
