// The platform layer on Windows: the debug output as a DBWIN_BUFFER listener sees it, the
// window search over the windows of other processes, the viewer start, and the log's fallback
// folder under %LOCALAPPDATA%.

#include <gtest/gtest.h>

#include "platform/win32/Win32.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "DiagTestSupport.h"
#include "diagnostics/CDebug.h"
#include "diagnostics/modToolDbg.h"
#include "platform/DebugOutput.h"
#include "platform/ProgramPath.h"
#include "platform/WindowSearch.h"
#include "support/win32/HelperProcess.h"

namespace morvane::test {
namespace {

using testkit::HelperProcess;

// What a debug viewer does: takes the texts other programs write to the debug output through
// the DBWIN_BUFFER section, one at a time.
class DebugListener {
public:
    DebugListener() {
        mBufferReady = ::CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_BUFFER_READY");
        mDataReady = ::CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_DATA_READY");
        mSection = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, L"DBWIN_BUFFER");
        if (mSection != nullptr) mView = static_cast<const char*>(::MapViewOfFile(mSection, FILE_MAP_READ, 0, 0, 4096));
        if (mView == nullptr || mBufferReady == nullptr || mDataReady == nullptr) return;
        mThread = std::thread([this] { Listen(); });
    }
    ~DebugListener() {
        mStop = true;
        if (mThread.joinable()) {
            ::SetEvent(mDataReady);
            mThread.join();
        }
        if (mView != nullptr) ::UnmapViewOfFile(mView);
        for (HANDLE h : {mSection, mBufferReady, mDataReady}) {
            if (h != nullptr) ::CloseHandle(h);
        }
    }
    DebugListener(const DebugListener&) = delete;
    DebugListener& operator=(const DebugListener&) = delete;

    [[nodiscard]] bool Listening() const { return mThread.joinable(); }

    // The first text from this process that contains the mark, once it has come.
    std::optional<std::string> WaitFor(const std::string& mark) {
        for (int i = 0; i < 500; ++i) {
            {
                std::lock_guard lock(mMutex);
                for (const auto& t : mTexts) {
                    if (t.find(mark) != std::string::npos) return t;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }

private:
    void Listen() {
        ::SetEvent(mBufferReady);
        while (!mStop) {
            if (::WaitForSingleObject(mDataReady, INFINITE) != WAIT_OBJECT_0 || mStop) break;
            DWORD pid = 0;
            std::memcpy(&pid, mView, sizeof pid);
            const char* text = mView + sizeof pid;
            const std::string s(text, strnlen(text, 4096 - sizeof pid));
            if (pid == ::GetCurrentProcessId()) {
                std::lock_guard lock(mMutex);
                mTexts.push_back(s);
            }
            ::SetEvent(mBufferReady);
        }
    }

    HANDLE mBufferReady = nullptr;
    HANDLE mDataReady = nullptr;
    HANDLE mSection = nullptr;
    const char* mView = nullptr;
    std::thread mThread;
    std::atomic<bool> mStop{false};
    std::mutex mMutex;
    std::vector<std::string> mTexts;
};

// The text as the system hands it to the listener: converted in the process's code page.
std::string InCodePage(const std::wstring& text) {
    std::string out(text.size() * 4 + 1, '\0');
    const int n =
        ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, out.data(), static_cast<int>(out.size()), nullptr, nullptr);
    out.resize(n > 0 ? static_cast<std::size_t>(n - 1) : 0);
    return out;
}

class Win32PlatformTest : public DiagnosticsTest {};

TEST_F(Win32PlatformTest, DebugOutputReachesADebugViewer) {
    DebugListener listener;
    ASSERT_TRUE(listener.Listening());
    const platform::DebugOutputSink captured = platform::SetDebugOutputSink({});
    // Windows-1252 bytes in; the listener gets the same characters in the code page.
    platform::OutputDebugStringA(
        "Trace: mark-1 Gr\xF6\xDF"
        "e \x80");
    platform::SetDebugOutputSink(captured);
    const auto text = listener.WaitFor("mark-1");
    ASSERT_TRUE(text.has_value()) << "nothing reached the DBWIN_BUFFER listener";
    EXPECT_EQ(*text, InCodePage(L"Trace: mark-1 Gr\u00F6\u00DFe \u20AC"));
}

TEST_F(Win32PlatformTest, WindowSearchFindsTheWindowOfAnotherProcess) {
    const fs::path ready = mTemp / "window.ready";
    const HelperProcess window({L"window", L"Morvane Probe \u00FC window", ready.wstring()}, ready);
    const platform::WindowHandle found = FindWindowByTitle(u"Probe \u00FC");
    ASSERT_NE(found, 0u);
    char title[64];
    const std::int32_t n = platform::GetWindowTextA(found, title, sizeof title);
    EXPECT_EQ(std::string(title, static_cast<std::size_t>(n)), "Morvane Probe \xFC window") << "Windows-1252";
    EXPECT_EQ(platform::GetWindowTextLengthA(found), n);
    EXPECT_EQ(platform::GetWindowTextA(found, title, 8), 7) << "cut to the buffer";
    EXPECT_STREQ(title, "Morvane");
    EXPECT_EQ(FindWindowByTitle(u"probe \u00FC"), 0u) << "titles match case-sensitively";
}

// The cases run one after the other in one test: the windows of all test programs share one
// desktop, so a "DebugView" window of a case run in parallel would change another's outcome.
TEST_F(Win32PlatformTest, StartsTheViewerBesideTheProgramByItsFullPathWhenNotRunning) {
    const struct {
        const char* name;
        bool beside;          // the viewer lies in the program directory
        bool alreadyRunning;  // a window titled DebugView exists
        bool started;
    } cases[] = {
        {"beside", true, false, true},
        {"beside but running", true, true, false},
        {"not beside", false, false, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A program directory of its own: a viewer that is still ending cannot be removed.
        UseProgramDirectory(mTemp / ("prog" + std::to_string(++n)));
        fs::create_directories(mProgramDir);
        const fs::path viewer = mProgramDir / "dbgview.exe";
        const fs::path note = mProgramDir / "dbgview.ran";
        mStarted.clear();
        if (c.beside) fs::copy_file(testkit::HelperProgram(), viewer);
        std::optional<HelperProcess> running;
        if (c.alreadyRunning) {
            const fs::path ready = mProgramDir / "viewer.ready";
            running.emplace(std::vector<std::wstring>{L"window", L"DebugView probe", ready.wstring()}, ready);
        }
        StartDebugView();
        if (!c.started) {
            EXPECT_TRUE(mStarted.empty());
            continue;
        }
        ASSERT_EQ(mStarted.size(), 1u);
        EXPECT_EQ(mStarted[0], viewer.u16string());
        for (int i = 0; i < 1000 && !fs::exists(note); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(ReadBytes(note), "4\n\"dbgview.exe\"")
            << "show state SW_SHOWNOACTIVATE, the file name as its command line";
    }
}

TEST_F(Win32PlatformTest, StartingAMissingProgramIsFileNotFound) {
    try {
        platform::StartProgram((mProgramDir / "none.exe").u16string(), u"none.exe", platform::kShowNoActivate);
        FAIL();
    } catch (const VbError& e) {
        EXPECT_EQ(e.Record().Number, errc::FileNotFound);
    }
    EXPECT_TRUE(mStarted.empty());
}

TEST_F(Win32PlatformTest, ProgramPathUsesTheSystemsSeparator) {
    platform::SetProgramDirectoryOverride(std::nullopt);
    const Text dir = platform::ProgramDirectory();
    ASSERT_GE(dir.size(), 3u);
    EXPECT_EQ(dir[1], u':') << "a full path with its drive";
    EXPECT_NE(dir.back(), u'\\');
    EXPECT_EQ(platform::JoinPath(dir, u"x.txt"), dir + u"\\x.txt");
    EXPECT_EQ(platform::JoinPath(u"C:\\", u"x.txt"), u"C:\\\\x.txt") << "joined as they are";
}

TEST_F(Win32PlatformTest, LogGoesToLocalAppData) {
    const fs::path log = mTemp / "state" / "Morvane" / (platform::ProgramName() + u".txt");
    {
        CDebug dbg;
        dbg.Init(u"App", false, true);
        EXPECT_EQ(dbg.LogPath(), log.u16string());
        dbg.TraceThrough(u"kept");
    }
    EXPECT_EQ(ReadLogRecords(log), "\"kept\"\r\n");
    EXPECT_TRUE(fs::is_empty(mProgramDir)) << "nothing beside the program";
    {
        CDebug dbg;
        dbg.Init(u"App", false, true);
        dbg.TraceThrough(u"again");
    }
    EXPECT_EQ(ReadLogRecords(log), "\"kept\"\r\n\"again\"\r\n") << "the folder is there already";
}

TEST_F(Win32PlatformTest, WithoutLocalAppDataTheFallbackFails) {
    ScopedEnv none(kStateVariable, std::nullopt);
    EXPECT_THROW((void)platform::EnsureStateDirectory(), VbError);
    EXPECT_THROW((void)platform::StateDirectory(), VbError);
}

}  // namespace
}  // namespace morvane::test
