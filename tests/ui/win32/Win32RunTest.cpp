// The window as a whole: a full run through the window writes what the generator writes by
// itself, the program carries its resources, and morvane.exe starts, shows its window and ends
// when it is closed.
#include <gtest/gtest.h>

#include <filesystem>

#include "Win32TestSupport.h"
#include "generator/CDbMorvane.h"
#include "platform/ProgramPath.h"
#include "support/HostDoubles.h"
#include "ui/win32/Win32Text.h"

namespace morvane {
namespace {

using W = WindowControl;
using testkit::A;
using testkit::StartsWith;
using testkit::Win32Window;

// Tables and queries of every kind the modules have: plain and long names (abbreviated), a
// type table with its enumeration, a table and a query without a known prefix, parameters.
std::shared_ptr<testkit::MemoryDatabase> MixedDatabase() {
    auto db = std::make_shared<testkit::MemoryDatabase>();
    auto& color = db->AddTable(u"tblColor");
    color.Describe(u"TypeTable of colours");
    color.AddField(u"lngId");
    color.AddField(u"strType");
    color.AddRecord({1, u"Red"});
    color.AddRecord({2, u"Dark blue"});
    auto& customer = db->AddTable(u"tblCustomerAddressesAndTheirHistory");
    customer.AddField(u"lngCustomerId");
    customer.AddField(u"strStreetAndHouseNumberOfTheAddress");
    db->AddTable(u"MSysObjects").AddField(u"Id");
    auto& orders = db->AddQuery(u"qryOrdersOfTheLastSevenDaysByCustomer");
    orders.AddField(u"lngOrderId");
    orders.AddField(u"dtmOrdered");
    orders.AddParameter(u"[Start Date]");
    orders.AddParameter(u"[End Date]");
    db->AddQuery(u"qrySimple").AddField(u"a");
    db->AddQuery(u"~sq_cForm").AddField(u"x");
    return db;
}

std::vector<Text> WithoutTimeLine(std::vector<Text> lines) {
    // Line 16 of a module is the header's generation-time line.
    if (lines.size() >= 16) lines.erase(lines.begin() + 15);
    return lines;
}

// Both modules of a run through the window (Open, Run) equal those of the generator run by
// itself on the same database, line for line and byte for byte, the time line aside.
TEST(Win32WindowRun, FullRunMatchesTheGeneratorsOwnModules) {
    auto db = MixedDatabase();
    Win32Window w(db);
    w.ChooseDb();
    w.Click(W::cmdRun);
    ASSERT_TRUE(StartsWith(w.Text_(W::Status), u"Done: ")) << A(w.Text_(W::Status));

    testkit::TempDir alone;
    MorvaneServices services;
    services.Engine = std::make_shared<testkit::MemoryEngine>(db);
    // The window's clock: a time line of another length would change the file's size.
    services.Clock = std::make_shared<testkit::FixedClock>();
    CDbMorvane generator(std::move(services));
    ASSERT_TRUE(
        generator.Init(w.temp.Path("db.mdb"), alone.Path("modDbTblDefs.bas"), alone.Path("modDbQryDefs.bas"), false));
    generator.Run();

    for (const char* module : {"modDbTblDefs.bas", "modDbQryDefs.bas"}) {
        const std::string byWindow = w.temp.ReadFile(module);
        const std::string byItself = alone.ReadFile(module);
        EXPECT_EQ(WithoutTimeLine(testkit::FileLines(byWindow)), WithoutTimeLine(testkit::FileLines(byItself)))
            << module;
        EXPECT_EQ(byWindow.size(), byItself.size()) << module;  // both on the same clock
    }
    EXPECT_NE(w.Tbl().find("gt_Color"), std::string::npos);
    EXPECT_NE(w.Tbl().find("Dark"), std::string::npos);
    EXPECT_NE(w.Qry().find("_P_"), std::string::npos);
}

std::string Resource(HMODULE module, LPCWSTR type, int id) {
    const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), type);
    if (found == nullptr) return {};
    const HGLOBAL loaded = LoadResource(module, found);
    return std::string(static_cast<const char*>(LockResource(loaded)), SizeofResource(module, found));
}

Text ProgramBeside(const Text& name) { return platform::JoinPath(platform::ProgramDirectory(), name); }

// morvane.exe carries its icon and a manifest that asks for per-monitor DPI, the UTF-8 code
// page and the common controls of version 6.
TEST(Win32WindowRun, ProgramResources) {
    const HMODULE program = LoadLibraryExW(win32::Wide(ProgramBeside(u"morvane.exe")), nullptr,
                                           LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(program, nullptr);
    const std::string manifest = Resource(program, MAKEINTRESOURCEW(24), 1);
    EXPECT_NE(manifest.find(">PerMonitorV2"), std::string::npos) << manifest;
    EXPECT_NE(manifest.find(">true/pm<"), std::string::npos);
    EXPECT_NE(manifest.find("<activeCodePage"), std::string::npos);
    EXPECT_NE(manifest.find(">UTF-8<"), std::string::npos);
    EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos);
    EXPECT_FALSE(Resource(program, MAKEINTRESOURCEW(14), 1).empty()) << "the icon group";
    FreeLibrary(program);
}

struct FoundWindow {
    DWORD Process = 0;
    HWND Window = nullptr;
};

// Started, the program shows its window; closing the window ends the program with status 0,
// and nothing was written into the program's own folder (the log lies in the user's folder).
TEST(Win32WindowRun, ProgramStartsShowsItsWindowAndEndsWhenClosed) {
    testkit::TempDir dir;
    const Text program = dir.Path("morvane.exe");
    ASSERT_TRUE(CopyFileW(win32::Wide(ProgramBeside(u"morvane.exe")), win32::Wide(program), FALSE));
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    Text commandLine = u"\"" + program + u"\"";
    ASSERT_TRUE(CreateProcessW(win32::Wide(program), reinterpret_cast<wchar_t*>(commandLine.data()), nullptr, nullptr,
                               FALSE, 0, nullptr, nullptr, &startup, &process));
    // The window is there once the program waits for input.
    EXPECT_EQ(WaitForInputIdle(process.hProcess, 60000), 0U);
    FoundWindow found{process.dwProcessId, nullptr};
    EnumWindows(
        [](HWND hwnd, LPARAM data) -> BOOL {
            auto* f = reinterpret_cast<FoundWindow*>(data);
            DWORD pid = 0;
            GetWindowThreadProcessId(hwnd, &pid);
            wchar_t name[64] = {};
            GetClassNameW(hwnd, name, 64);
            if (pid == f->Process && wcscmp(name, win32::kWindowClass) == 0) {
                f->Window = hwnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    ASSERT_NE(found.Window, nullptr);
    EXPECT_EQ(testkit::WindowText(found.Window), u"Morvane");
    EXPECT_TRUE(IsWindowVisible(found.Window));
    PostMessageW(found.Window, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
    DWORD status = 99;
    GetExitCodeProcess(process.hProcess, &status);
    EXPECT_EQ(status, 0U);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_FALSE(dir.Exists("morvane.txt")) << "no log beside the program";
}

}  // namespace
}  // namespace morvane
