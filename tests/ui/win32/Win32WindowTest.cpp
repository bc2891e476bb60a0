// The real Win32 window: its fresh state, controls and settings, layout in pixels at two DPIs,
// the file dialog, and runs driven with clicks, posted keys and posted messages.
#include <gtest/gtest.h>

#include <windows.h>
// After windows.h.
#include <commctrl.h>
#include <dlgs.h>

#include <algorithm>
#include <cmath>

#include "Win32TestSupport.h"
#include "ui/win32/CPasswordDialog.h"
#include "diagnostics/modDbgTraceIf.h"
#include "diagnostics/modToolDbg.h"
#include "platform/FileSystem.h"
#include "support/FaultyFileSystem.h"
#include "ui/Twips.h"
#include "ui/win32/Win32Text.h"

namespace morvane {
namespace {

using C = LayoutControl;
using W = WindowControl;
using testkit::A;
using testkit::DialogAnswers;
using testkit::Win32Window;

class DiagnosticsEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        InitLogs();
        DbgInit(CreateDefaultDebug(), u"ui_win32_tests", false, false);
    }
    void TearDown() override { DbgReset(); }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new DiagnosticsEnvironment);

using testkit::StartsWith;

std::vector<Text> NonEmpty(const std::vector<Text>& lines) {
    std::vector<Text> out;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(out), [](const Text& l) { return !l.empty(); });
    return out;
}

std::vector<Text> ModuleLines(const Win32Window& w) {
    std::vector<Text> lines = testkit::FileLines(w.Tbl());
    const std::vector<Text> qry = testkit::FileLines(w.Qry());
    lines.insert(lines.end(), qry.begin(), qry.end());
    return lines;
}

// The face a font really got and whether it is of fixed pitch.
struct RealFont {
    Text Face;
    bool FixedPitch = false;
    bool Bold = false;
    LONG Height = 0;    // the requested height (negative: the em height)
    LONG EmHeight = 0;  // the height the font got, less its internal leading
};
RealFont FontOf(HWND control) {
    const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    RealFont real;
    LOGFONTW asked{};
    GetObjectW(font, sizeof(asked), &asked);
    real.Height = asked.lfHeight;
    const HDC dc = GetDC(control);
    const HGDIOBJ old = SelectObject(dc, font);
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    real.Face = win32::FromWide(face);
    // The bit set means variable pitch.
    real.FixedPitch = (metrics.tmPitchAndFamily & TMPF_FIXED_PITCH) == 0;
    real.Bold = metrics.tmWeight >= FW_BOLD;
    real.EmHeight = metrics.tmHeight - metrics.tmInternalLeading;
    return real;
}

// The rectangle of a control in the client area, in pixels.
RECT ClientRectOf(HWND window, HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(HWND_DESKTOP, window, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// ---- the fresh window ----

TEST(Win32Window, FreshWindowControlsAndSettings) {
    Win32Window w;
    const HWND hwnd = w.View->Handle();
    EXPECT_EQ(testkit::WindowText(hwnd), u"Morvane");
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
    EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW);
    EXPECT_FALSE(exStyle & WS_EX_APPWINDOW) << "not in the task bar";
    EXPECT_TRUE(style & WS_THICKFRAME);
    EXPECT_TRUE(style & WS_SYSMENU) << "close button";
    EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    EXPECT_NE(SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0), 0) << "the icon resource";

    EXPECT_EQ(w.Text_(W::txtDb), u"...");
    EXPECT_FALSE(GetWindowLongPtrW(w.Get(W::txtDb), GWL_STYLE) & ES_READONLY) << "a path may be typed or pasted";
    EXPECT_TRUE(w.ToolTip(w.Get(W::txtDb)).empty());
    EXPECT_FALSE(w.Enabled(W::cmdRun));
    EXPECT_EQ(w.Text_(W::cmdRun), u"Run");
    EXPECT_EQ(GetWindowLongPtrW(w.Get(W::cmdRun), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    EXPECT_EQ(GetDlgCtrlID(w.Get(W::cmdCancel)), IDCANCEL);
    EXPECT_EQ(w.Text_(W::cmdCancel), u"Cancel");
    EXPECT_EQ(w.Text_(W::cmdOpen), u"Open");
    EXPECT_EQ(w.ToolTip(w.Get(W::cmdOpen)), u"Open Database");
    EXPECT_EQ(w.ToolTip(w.Get(W::Dir)), u"Select target directory");
    EXPECT_TRUE(testkit::WindowText(w.View->Frame()).empty());
    EXPECT_EQ(SendMessageW(w.Get(W::lstInfo), LB_GETCOUNT, 0, 0), 0);

    // The directory list shows the program's directory, which is the target.
    EXPECT_EQ(CompareStringOrdinal(win32::Wide(w.View->DirPath()), -1, win32::Wide(w.Dir), -1, TRUE), CSTR_EQUAL)
        << A(w.View->DirPath()) << " / " << A(w.Dir);
    EXPECT_EQ(w.View->Form().TargetDir(), w.View->DirPath());

    // Fonts as designed, at the window's DPI; the list's font is of fixed pitch whatever face
    // stands in for Courier New.
    const UINT dpi = w.View->Dpi();
    const RealFont open = FontOf(w.Get(W::cmdOpen));
    EXPECT_EQ(open.Height, -static_cast<LONG>(std::lround(13.5 * dpi / 72.0)));
    EXPECT_TRUE(open.Bold);
    // Whatever face stands in for MS Sans Serif, it is scaled to the size asked for.
    EXPECT_FALSE(open.Face.empty());
    EXPECT_EQ(open.EmHeight, -open.Height) << A(open.Face);
    const RealFont list = FontOf(w.Get(W::lstInfo));
    EXPECT_EQ(list.Height, -static_cast<LONG>(std::lround(8.25 * dpi / 72.0)));
    EXPECT_TRUE(list.FixedPitch) << A(list.Face);
    EXPECT_FALSE(list.Bold);
}

// The first pass in pixels: with the designed client area the controls stand where the worked
// figures put them; the list keeps whole lines, and the window and the buttons follow it.
TEST(Win32Window, LayoutAtTheWindowsDpi) {
    Win32Window w;
    const HWND hwnd = w.View->Handle();
    const double dpi = w.View->Dpi();
    const auto px = [dpi](double twips) { return TwipsToPixels(twips, dpi); };
    const TwipsRect info = w.View->ControlTwips(C::Info);
    const float d = info.Height - 6145.0F;
    EXPECT_LE(d, 0.0F);
    EXPECT_GT(d, -PixelsToTwips(40, dpi)) << "less than a line";
    EXPECT_EQ(w.View->ControlTwips(C::Frame), (TwipsRect{50, 50, 10895, 1805}));
    EXPECT_EQ(w.View->ControlTwips(C::Dir), (TwipsRect{100, 200, 4358, 1605}));
    EXPECT_EQ(w.View->ControlTwips(C::TxtDb), (TwipsRect{4558, 200, 6237, 375}));
    EXPECT_EQ(w.View->ControlTwips(C::Open), (TwipsRect{4558, 775, 4922, 930}));
    EXPECT_EQ(w.View->ControlTwips(C::Run), (TwipsRect{50, 8200 + d, 1215, 375}));
    EXPECT_EQ(w.View->ControlTwips(C::Cancel), (TwipsRect{1365, 8200 + d, 1215, 375}));

    // In pixels: frame children lie inside the frame; the list ends 100 twips above Run, which
    // ends 50 above the client area's bottom.
    const RECT frame = ClientRectOf(hwnd, w.View->Frame());
    const RECT dir = ClientRectOf(hwnd, w.Get(W::Dir));
    const RECT open = ClientRectOf(hwnd, w.Get(W::cmdOpen));
    const RECT list = ClientRectOf(hwnd, w.Get(W::lstInfo));
    const RECT run = ClientRectOf(hwnd, w.Get(W::cmdRun));
    RECT client{};
    GetClientRect(hwnd, &client);
    EXPECT_EQ(frame.left, px(50));
    EXPECT_EQ(dir.left, px(150));
    EXPECT_EQ(dir.top, px(250));
    EXPECT_EQ(open.right, px(50 + 4558 + 4922));
    // Prefixes and About right of Open, at its top and its bottom.
    const RECT prefixes = ClientRectOf(hwnd, w.Get(W::cmdPrefixes));
    const RECT about = ClientRectOf(hwnd, w.Get(W::cmdAbout));
    EXPECT_NEAR(prefixes.left - open.right, px(100), 1);
    EXPECT_EQ(prefixes.top, open.top);
    EXPECT_EQ(about.bottom, open.bottom);
    EXPECT_LE(about.right, frame.right);
    EXPECT_EQ(w.Text_(W::cmdAbout), u"About");
    EXPECT_LE(open.bottom, frame.bottom);
    EXPECT_EQ(run.right - run.left, px(1215));
    EXPECT_NEAR(run.top - list.bottom, px(100), 1);
    EXPECT_NEAR(client.bottom - run.bottom, px(50), 1);
    EXPECT_NEAR(client.right - list.right, px(50), 1);
    const int rowHeight = static_cast<int>(SendMessageW(w.Get(W::lstInfo), LB_GETITEMHEIGHT, 0, 0));
    RECT listClient{};
    GetClientRect(w.Get(W::lstInfo), &listClient);
    EXPECT_EQ(listClient.bottom % rowHeight, 0) << "whole lines";

    // The status area fills the room right of Cancel up to 50 from the edge.
    const RECT cancel = ClientRectOf(hwnd, w.Get(W::cmdCancel));
    const RECT status = ClientRectOf(hwnd, w.Get(W::Status));
    EXPECT_NEAR(status.left - cancel.right, px(100), 1);
    EXPECT_NEAR(client.right - status.right, px(50), 1);
    EXPECT_EQ(status.top, cancel.top);
}

// A window made smaller than the minimum grows back to it (6175 twips wide; 4840 high, less
// what the list gives back to keep whole lines).
TEST(Win32Window, LayoutKeepsTheMinimumSize) {
    Win32Window w;
    const HWND hwnd = w.View->Handle();
    SetWindowPos(hwnd, nullptr, 0, 0, 80, 60, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT outer{};
    GetWindowRect(hwnd, &outer);
    const double dpi = w.View->Dpi();
    EXPECT_EQ(outer.right - outer.left, TwipsToPixels(6175, dpi));
    const int height = outer.bottom - outer.top;
    EXPECT_LE(height, TwipsToPixels(4840, dpi));
    EXPECT_GT(height, TwipsToPixels(4840, dpi) - 20);
    RECT client{};
    GetClientRect(hwnd, &client);
    const RECT run = ClientRectOf(hwnd, w.Get(W::cmdRun));
    EXPECT_NEAR(client.bottom - run.bottom, TwipsToPixels(50, dpi), 1);

    // The user cannot drag it smaller: the least tracking size is that minimum (less the one
    // line the list may give back).
    MINMAXINFO info{};
    SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, TwipsToPixels(6175, dpi));
    EXPECT_LE(info.ptMinTrackSize.y, TwipsToPixels(4840, dpi));
    EXPECT_GT(info.ptMinTrackSize.y, TwipsToPixels(4840, dpi) - 20);
}

// A move to a monitor of 144 DPI: the sizes stay in twips, the pixels and fonts grow by half.
TEST(Win32Window, DpiChangeScalesPixelsAndFonts) {
    Win32Window w;
    const HWND hwnd = w.View->Handle();
    // Small enough for the screen at either DPI.
    SetWindowPos(hwnd, nullptr, 0, 0, 460, 380, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const TwipsRect frameBefore = w.View->ControlTwips(C::Frame);
    RECT suggested{10, 10, 1000, 800};
    SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(w.View->Dpi(), 144U);
    const RECT run = ClientRectOf(hwnd, w.Get(W::cmdRun));
    EXPECT_EQ(run.right - run.left, TwipsToPixels(1215, 144));  // 121.5 -> 122
    EXPECT_NEAR(run.bottom - run.top, TwipsToPixels(375, 144), 1);
    EXPECT_EQ(FontOf(w.Get(W::cmdOpen)).Height, -27);
    EXPECT_EQ(FontOf(w.Get(W::lstInfo)).Height, -17);
    // The window keeps its outer size in twips; the frame spans the client area less 100.
    RECT outer{};
    GetWindowRect(hwnd, &outer);
    EXPECT_EQ(outer.right - outer.left, TwipsToPixels(PixelsToTwips(460, 96), 144));
    RECT client{};
    GetClientRect(hwnd, &client);
    const RECT frame = ClientRectOf(hwnd, w.View->Frame());
    EXPECT_NEAR(frame.right - frame.left, client.right - TwipsToPixels(100, 144), 1);
    EXPECT_GT(frame.right - frame.left, TwipsToPixels(frameBefore.Width, 96));
}

// ---- Open and the file dialog ----

// The system's dialog, with the title and the filter; a cancel changes nothing; a choice fills
// the box, its tool tip and enables Run; the next dialog starts with that path.
TEST(Win32Window, OpenDialog) {
    Win32Window w;
    Text filter;
    w.Dialogs->Script.push_back([&](HWND dialog) {
        filter = testkit::WindowText(GetDlgItem(dialog, cmb1));
        DialogAnswers::Cancel()(dialog);
    });
    w.Click(W::cmdOpen);
    ASSERT_EQ(w.Dialogs->Seen.size(), 1U);
    EXPECT_EQ(w.Dialogs->Seen[0].Title, u"Open database");
    EXPECT_TRUE(w.Dialogs->Seen[0].FileName.empty());
    EXPECT_EQ(filter, u"MS Access database (*.mdb;*.accdb)");
    EXPECT_EQ(w.Text_(W::txtDb), u"...");
    EXPECT_FALSE(w.Enabled(W::cmdRun));
    EXPECT_TRUE(gDbPath.empty());

    const Text db = w.temp.Path("db.mdb");
    w.Choose(db);
    EXPECT_EQ(w.Text_(W::txtDb), db);
    EXPECT_EQ(w.ToolTip(w.Get(W::txtDb)), db);
    EXPECT_EQ(gDbPath, db);
    EXPECT_TRUE(w.Enabled(W::cmdRun));

    w.Click(W::cmdOpen);  // not answered: cancelled
    ASSERT_EQ(w.Dialogs->Seen.size(), 3U);
    // The dialog shows the preset's name in the folder of the last choice.
    const Text preset = w.Dialogs->Seen[2].FileName;
    EXPECT_TRUE(preset == db || preset == u"db.mdb") << A(preset);
    EXPECT_EQ(gDbPath, db);
    EXPECT_EQ(w.Text_(W::txtDb), db);
    EXPECT_EQ(w.Dialogs->Unanswered, 1);
}

TEST(Win32Window, DialogFilterStrings) {
    using F = win32::frmMorvaneWin32;
    EXPECT_EQ(F::DialogFilter(u"A (*.a)|*.a"), std::wstring(L"A (*.a)\0*.a\0\0", 13));
    EXPECT_EQ(F::DialogFilter(u"A|*.a;*.b|T|*.txt"), std::wstring(L"A\0*.a;*.b\0T\0*.txt\0\0", 19));
    EXPECT_TRUE(F::DialogFilter(u"").empty());
}

// ---- runs ----

// A Run click writes both modules and lists their lines (in blocks, with a horizontal extent
// wide enough for the longest line); only the list is disabled during the run; the status
// line says it is done.
TEST(Win32Window, RunListsTheModulesLines) {
    auto db = testkit::SmallDatabase();
    db->AddTable(u"tblWide").AddField(u"strAFieldWithAVeryLongNameThatMakesTheLineWiderThanTheList");
    Win32Window w(db);
    w.ChooseDb();
    bool listDisabled = false;
    bool buttonsEnabled = false;
    int progressMaximum = 0;
    w.Dialogs->Script.clear();
    // Seen at the run's first yield, where the posted message is served.
    const testkit::PostedAction probe(w.View->Handle(), [&] {
        listDisabled = !w.Enabled(W::lstInfo);
        buttonsEnabled = w.Enabled(W::cmdRun) && w.Enabled(W::cmdOpen) && w.Enabled(W::cmdCancel);
        progressMaximum = static_cast<int>(SendMessageW(w.View->ProgressBar(), PBM_GETRANGE, FALSE, 0));
    });
    w.Click(W::cmdRun);

    EXPECT_TRUE(probe.Ran());
    EXPECT_TRUE(listDisabled);
    EXPECT_TRUE(buttonsEnabled);
    EXPECT_GT(progressMaximum, 0);
    EXPECT_TRUE(w.Enabled(W::lstInfo));
    EXPECT_NE(w.Tbl().find("lngCustomerId"), std::string::npos);
    const std::vector<Text> lines = w.ListLines();
    EXPECT_EQ(NonEmpty(lines), NonEmpty(ModuleLines(w)));
    EXPECT_EQ(lines, w.View->InfoLines());
    EXPECT_TRUE(StartsWith(w.Text_(W::Status), u"Done: ")) << A(w.Text_(W::Status));
    EXPECT_TRUE(IsWindowVisible(w.Get(W::Status)));
    EXPECT_FALSE(IsWindowVisible(w.View->ProgressBar()));

    // The horizontal extent holds the widest line in the list's font.
    const HWND list = w.Get(W::lstInfo);
    const auto widest =
        std::max_element(lines.begin(), lines.end(), [](const Text& a, const Text& b) { return a.size() < b.size(); });
    const HDC dc = GetDC(list);
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, win32::Wide(*widest), static_cast<int>(widest->size()), &size);
    SelectObject(dc, old);
    ReleaseDC(list, dc);
    RECT listClient{};
    GetClientRect(list, &listClient);
    EXPECT_GT(size.cx, listClient.right) << "the fixture has a line wider than the list";
    EXPECT_GE(SendMessageW(list, LB_GETHORIZONTALEXTENT, 0, 0), size.cx);
}

// Once Run has returned and the window is idle, the finished run's database is let go; the
// generator keeps its outcome, and the next Run opens the file again.
TEST(Win32Window, AFinishedRunLetsGoOfItsDatabaseWhenIdle) {
    auto db = testkit::SmallDatabase();
    Win32Window w(db);
    w.ChooseDb();
    w.Dialogs->Script.clear();
    w.Click(W::cmdRun);
    const CDbMorvane* generator = w.View->Form().Generator();
    ASSERT_NE(generator, nullptr);
    EXPECT_TRUE(generator->IsOpen());
    EXPECT_EQ(db->CloseCount, 0);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    EXPECT_FALSE(generator->IsOpen());
    EXPECT_EQ(db->CloseCount, 1);
    EXPECT_EQ(w.View->Form().Generator(), generator);
    EXPECT_EQ(generator->Outcome().State, RunState::Written);

    w.Click(W::cmdRun);
    EXPECT_EQ(w.Engine->OpenedPaths.size(), std::size_t{2});
    EXPECT_EQ(w.View->Form().Generator()->Outcome().State, RunState::Written);
}

// The ways to stop a run, each delivered during the run as a message posted before the click:
// the run stops at its next cancel question, the modules are incomplete, and the next run
// starts afresh and appends below.
TEST(Win32Window, StopARunWithPostedMessages) {
    struct Row {
        const char* Name;
        std::function<void(Win32Window&)> Post;
        bool Closes;
    };
    const Row rows[] = {
        {"Cancel clicked", [](Win32Window& w) { PostMessageW(w.Get(W::cmdCancel), BM_CLICK, 0, 0); }, false},
        {"Esc in the list",
         [](Win32Window& w) {
             SetFocus(w.Get(W::Dir));
             PostMessageW(w.Get(W::Dir), WM_KEYDOWN, VK_ESCAPE, 0);
         },
         false},
        {"window closed", [](Win32Window& w) { PostMessageW(w.View->Handle(), WM_CLOSE, 0, 0); }, true},
    };
    for (const Row& row : rows) {
        Win32Window w(testkit::ManyTables(40));
        w.ChooseDb();
        row.Post(w);
        w.Click(W::cmdRun);
        ASSERT_NE(w.View->Form().Generator(), nullptr) << row.Name;
        EXPECT_TRUE(w.View->Form().Generator()->LastRunCancelled()) << row.Name;
        EXPECT_EQ(w.Tbl().find("T00039"), std::string::npos) << row.Name;
        if (row.Closes) {
            EXPECT_TRUE(w.View->IsOpen()) << "the window waits for the run to return";
            w.View->PumpMessages();
            EXPECT_FALSE(w.View->IsOpen()) << row.Name;
            continue;
        }
        EXPECT_TRUE(StartsWith(w.Text_(W::Status), u"Cancelled: the modules in ")) << A(w.Text_(W::Status));
        const std::vector<Text> first = w.ListLines();
        w.Click(W::cmdRun);
        EXPECT_FALSE(w.View->Form().Generator()->LastRunCancelled()) << row.Name;
        EXPECT_NE(w.Tbl().find("T00039"), std::string::npos) << row.Name;
        const std::vector<Text> both = w.ListLines();
        ASSERT_GT(both.size(), first.size()) << row.Name;
        EXPECT_TRUE(std::equal(first.begin(), first.end(), both.begin())) << row.Name;
        EXPECT_TRUE(StartsWith(w.Text_(W::Status), u"Done")) << row.Name;
    }
}

// Keys as in a dialog: Enter presses Run (only while it is enabled), Tab moves the focus on.
TEST(Win32Window, EnterAndTab) {
    Win32Window w;
    SetFocus(w.Get(W::txtDb));
    PostMessageW(w.Get(W::txtDb), WM_KEYDOWN, VK_RETURN, 0);
    w.View->PumpMessages();
    EXPECT_EQ(w.View->Form().Generator(), nullptr) << "Run is disabled";

    w.ChooseDb();
    SetFocus(w.Get(W::txtDb));
    PostMessageW(w.Get(W::txtDb), WM_KEYDOWN, VK_RETURN, 0);
    w.View->PumpMessages();
    ASSERT_NE(w.View->Form().Generator(), nullptr);
    EXPECT_NE(w.Tbl().find("lngCustomerId"), std::string::npos);

    SetFocus(w.Get(W::txtDb));
    PostMessageW(w.Get(W::txtDb), WM_KEYDOWN, VK_TAB, 0);
    w.View->PumpMessages();
    EXPECT_EQ(GetFocus(), w.Get(W::cmdOpen));
}

// A locked module: the system's message box with the file's name, answered Retry (moved aside
// on the next try) or Abort (left alone, the status line says it failed).
TEST(Win32Window, LockedModuleMessageBox) {
    for (const int answer : {IDRETRY, IDABORT}) {
        auto files = std::make_shared<testkit::FaultyFileSystem>(RealFileSystem());
        files->Move.fault = testkit::Fault::Always(70).For(1);
        files->Move.pathContains = u"modDbQryDefs";
        Win32Window w(testkit::SmallDatabase(), files);
        w.temp.WriteFile("modDbQryDefs.bas", "held by another program");
        w.ChooseDb();
        w.Dialogs->Script.push_back(DialogAnswers::Press(answer));
        w.Click(W::cmdRun);
        ASSERT_EQ(w.Dialogs->Seen.size(), 2U) << answer;
        EXPECT_EQ(w.Dialogs->Seen[1].Title, u"Morvane");
        EXPECT_EQ(w.Dialogs->Seen[1].Message, u"File " + w.temp.Path("modDbQryDefs.bas") + u" is locked!");
        if (answer == IDRETRY) {
            EXPECT_EQ(w.temp.ReadFile("modDbQryDefs.basbak0"), "held by another program");
            EXPECT_TRUE(StartsWith(w.Text_(W::Status), u"Done")) << A(w.Text_(W::Status));
        } else {
            EXPECT_EQ(w.Qry(), "held by another program");
            EXPECT_TRUE(StartsWith(w.Text_(W::Status), u"Failed")) << A(w.Text_(W::Status));
        }
        EXPECT_TRUE(w.Enabled(W::lstInfo));
    }
}

// A protected database: the password dialog with a masked box, asked again after a wrong
// password with the problem shown, the run with the right one; Cancel starts no run. The
// password shows nowhere in the window.
TEST(Win32Window, PasswordDialog) {
    Win32Window w;
    w.Engine->Password = "Zq7-win32";
    w.ChooseDb();
    struct Look {
        bool Masked = false;
        bool ProblemShown = false;
        Text Problem;
        Text Prompt;
    };
    std::vector<Look> looks;
    const auto type = [&looks](const wchar_t* typed, int button) {
        return [&looks, typed, button](HWND dialog) {
            Look look;
            HWND edit = GetDlgItem(dialog, win32::kIdPasswordEdit);
            look.Masked = (GetWindowLongW(edit, GWL_STYLE) & ES_PASSWORD) != 0;
            look.ProblemShown = IsWindowVisible(GetDlgItem(dialog, win32::kIdPasswordProblem)) != FALSE;
            look.Problem = testkit::WindowText(GetDlgItem(dialog, win32::kIdPasswordProblem));
            look.Prompt = testkit::WindowText(GetDlgItem(dialog, win32::kIdPasswordPrompt));
            looks.push_back(look);
            SetWindowTextW(edit, typed);
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
        };
    };
    w.Dialogs->Script.push_back(type(L"Zq7-wrong", IDOK));
    w.Dialogs->Script.push_back(type(L"Zq7-win32", IDOK));
    w.Click(W::cmdRun);
    ASSERT_EQ(looks.size(), 2U);
    EXPECT_TRUE(looks[0].Masked);
    EXPECT_FALSE(looks[0].ProblemShown);
    EXPECT_EQ(looks[0].Prompt, u"The database " + w.temp.Path("db.mdb") + u" is protected by a password.");
    EXPECT_TRUE(looks[1].ProblemShown);
    EXPECT_EQ(looks[1].Problem, u"Not a valid password.");
    EXPECT_EQ(w.Dialogs->Seen[1].Title, u"Morvane");
    EXPECT_EQ(w.Engine->GivenPasswords, (std::vector<std::string>{"", "Zq7-wrong", "Zq7-win32"}));
    EXPECT_NE(w.Tbl().find("TDEF_Customer"), std::string::npos);
    EXPECT_TRUE(StartsWith(w.Text_(W::Status), u"Done")) << A(w.Text_(W::Status));

    looks.clear();
    w.Dialogs->Script.push_back(type(L"Zq7-cancelled", IDCANCEL));
    w.Click(W::cmdRun);
    ASSERT_EQ(looks.size(), 1U);
    EXPECT_EQ(w.Text_(W::Status), u"Not run: no password was given for " + w.temp.Path("db.mdb"));
    EXPECT_EQ(w.Engine->GivenPasswords.size(), 4U) << "Cancel opened nothing more";
    for (const Text& line : w.ListLines()) EXPECT_EQ(A(line).find("Zq7"), std::string::npos) << A(line);
    EXPECT_EQ(A(w.Text_(W::Status)).find("Zq7"), std::string::npos);
}

// About is the system's message box; the prefixes dialog saves what was typed into it in
// morvane.ini beside the database, in the system's line ends.
TEST(Win32Window, AboutBoxAndPrefixesDialog) {
    Win32Window w(testkit::SmallDatabase());
    EXPECT_FALSE(w.Enabled(W::cmdPrefixes));
    w.ChooseDb();
    EXPECT_TRUE(w.Enabled(W::cmdPrefixes));
    w.Dialogs->Script.push_back(DialogAnswers::Press(IDOK));
    w.Click(W::cmdAbout);
    ASSERT_EQ(w.Dialogs->Seen.size(), 2U);
    EXPECT_EQ(w.Dialogs->Seen[1].Title, u"About Morvane");
    EXPECT_NE(w.Dialogs->Seen[1].Message.find(u"Licence: MIT"), Text::npos) << A(w.Dialogs->Seen[1].Message);

    w.View->OnPrefixesDialog = [](HWND dialog) {
        SetWindowTextW(GetDlgItem(dialog, 201), L" tab_, t_ ");
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    };
    w.Click(W::cmdPrefixes);
    EXPECT_EQ(w.temp.ReadFile("morvane.ini"), "[prefixes]\r\ntable=tab_,t_\r\n");
    EXPECT_TRUE(IsWindowEnabled(w.View->Handle())) << "the window is enabled again";
    EXPECT_TRUE(StartsWith(w.Text_(W::Status), u"Prefixes saved in ")) << A(w.Text_(W::Status));
}

// The program's own folder is no place for modules when programs are installed there: a fresh
// window then starts in the documents and follows the chosen database's folder.
TEST(Win32Window, AProgramFolderUnderProgramFilesIsAStandIn) {
    wchar_t programFiles[MAX_PATH] = {};
    ASSERT_GT(GetEnvironmentVariableW(L"ProgramFiles", programFiles, MAX_PATH), 0U);
    const Text installed = win32::FromWide(programFiles) + u"\\Morvane";
    EXPECT_TRUE(win32::frmMorvaneWin32::IsSystemFolder(installed));
    EXPECT_TRUE(win32::frmMorvaneWin32::IsSystemFolder(win32::FromWide(programFiles)));
    testkit::TempDir temp;
    Text own = temp.Path("");
    own.pop_back();
    EXPECT_FALSE(win32::frmMorvaneWin32::IsSystemFolder(own));
    EXPECT_FALSE(win32::frmMorvaneWin32::IsSystemFolder(win32::FromWide(programFiles) + u"Data"));
    EXPECT_NE(win32::frmMorvaneWin32::InitialTargetDir(installed), installed);
}

// The path box takes a typed path: Run follows whether that file exists.
TEST(Win32Window, PathBoxTakesATypedPath) {
    Win32Window w(testkit::SmallDatabase());
    w.temp.WriteFile("db.mdb", "stand-in");
    SetWindowTextW(w.Get(W::txtDb), win32::Wide(w.temp.Path("db.mdb")));
    EXPECT_TRUE(w.Enabled(W::cmdRun));
    EXPECT_EQ(A(gDbPath), A(w.temp.Path("db.mdb")));
    SetWindowTextW(w.Get(W::txtDb), L"C:\\no\\such.mdb");
    EXPECT_FALSE(w.Enabled(W::cmdRun));
}

// Many lines in one yield reach the list, in order, and every block after them too; the scroll
// bars follow them.
TEST(Win32Window, ManyLinesInBlocks) {
    Win32Window w;
    std::vector<Text> lines;
    InfoLines block;
    for (int i = 0; i < 1207; ++i) {
        lines.push_back(u"line " + NumberText(i));
        block.Append(lines.back());
    }
    w.View->AddLines(block);
    w.View->AddLines(InfoLines());
    w.View->AddLines(InfoLines{u"last"});
    lines.push_back(u"last");
    EXPECT_EQ(w.View->InfoLines(), lines);
    EXPECT_EQ(w.ListLines(), lines);
    EXPECT_TRUE(IsWindowVisible(w.Get(W::lstInfo)));

    // The scroll bars follow the lines, the view and the extent (they are set only when they
    // change, and drawn at the next paint).
    const HWND list = w.Get(W::lstInfo);
    const auto bar = [list](int which) {
        SCROLLINFO info{sizeof(info), SIF_ALL};
        GetScrollInfo(list, which, &info);
        return info;
    };
    const auto rowsInView = [list] {
        RECT client{};
        GetClientRect(list, &client);
        return static_cast<int>(client.bottom / SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    };
    const int count = static_cast<int>(lines.size());
    SCROLLINFO v = bar(SB_VERT);
    EXPECT_EQ(v.nMax, count - 1);
    EXPECT_EQ(static_cast<int>(v.nPage), rowsInView());
    EXPECT_EQ(v.nPos, 0);
    SetFocus(list);
    SendMessageW(list, WM_KEYDOWN, VK_END, 0);
    EXPECT_EQ(bar(SB_VERT).nPos, count - rowsInView());
    // A shorter list shows fewer rows: the page shrinks, the last line stays reachable.
    RECT outer{};
    GetWindowRect(list, &outer);
    SetWindowPos(list, nullptr, 0, 0, outer.right - outer.left, (outer.bottom - outer.top) / 2,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    v = bar(SB_VERT);
    EXPECT_EQ(static_cast<int>(v.nPage), rowsInView());
    EXPECT_LT(rowsInView(), count);
    SendMessageW(list, WM_KEYDOWN, VK_END, 0);
    EXPECT_EQ(bar(SB_VERT).nPos, count - rowsInView());
    // A wide line widens the horizontal range to its extent.
    const int narrow = bar(SB_HORZ).nMax;
    w.View->AddLines(InfoLines{Text(400, u'W')});
    EXPECT_EQ(bar(SB_VERT).nMax, count);
    EXPECT_GT(bar(SB_HORZ).nMax, narrow);
    EXPECT_EQ(bar(SB_HORZ).nMax, SendMessageW(list, LB_GETHORIZONTALEXTENT, 0, 0) - 1);
}

}  // namespace
}  // namespace morvane
