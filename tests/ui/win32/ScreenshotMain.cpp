// ui_win32_screenshots OUTNAME-PREFIX: shows the real Win32 window on a long run over an
// in-memory database and stops three times to have its picture taken from outside (the fresh
// window, the run a third of the way through its tables, the window after the run, then the
// prefixes dialog, the About box and the window dragged to its least size): it prints
// "shoot NAME LEFT TOP WIDTH HEIGHT" (the window's rectangle on the screen) and waits for a line
// on standard input. Not a test: scripts/win32-screenshots.sh runs it under Wine on a display.
#include <windows.h>
// After windows.h.
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "Win32TestSupport.h"
#include "diagnostics/modDbgTraceIf.h"
#include "diagnostics/modToolDbg.h"

using namespace morvane;

namespace {

win32::frmMorvaneWin32* gView = nullptr;
bool gShotRunning = false;

void Settle() {
    for (int i = 0; i < 10; ++i) {
        gView->PumpMessages();
        Sleep(50);
    }
}

void Shoot(const char* name, HWND window = nullptr) {
    if (window == nullptr) window = gView->Handle();
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
    GdiFlush();
    RECT r{};
    GetWindowRect(window, &r);
    std::printf("shoot %s %ld %ld %ld %ld\n", name, r.left, r.top, r.right - r.left, r.bottom - r.top);
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
}

void CALLBACK WatchProgress(HWND, UINT, UINT_PTR, DWORD) {
    if (gShotRunning || gView == nullptr) return;
    const HWND bar = gView->ProgressBar();
    const auto maximum = static_cast<int>(SendMessageW(bar, PBM_GETRANGE, FALSE, 0));
    const auto value = static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0));
    if (!IsWindowVisible(bar) || maximum <= 0 || value * 3 < maximum) return;
    gShotRunning = true;
    Shoot("running");
}

// The About box: the message box of this thread, once it is up.
void CALLBACK WatchAbout(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND box = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM found) -> BOOL {
            wchar_t title[64] = {};
            GetWindowTextW(window, title, 64);
            if (IsWindowVisible(window) && std::wstring(title) == L"About Morvane") {
                *reinterpret_cast<HWND*>(found) = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&box));
    if (box == nullptr) return;
    KillTimer(nullptr, timer);
    Shoot("about", box);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
}

}  // namespace

int main() {
    InitLogs();
    DbgInit(CreateDefaultDebug(), u"ui_win32_screenshots", false, false);
    // A long run: many tables with a few fields each, and some long lines.
    auto db = std::make_shared<testkit::MemoryDatabase>();
    for (int t = 0; t < 3000; ++t) {
        auto& table = db->AddTable(u"tblCustomerOrderPositions" + NumberText(t));
        table.AddField(u"lngId");
        table.AddField(u"strDescriptionOfThePositionAsTheCustomerWroteIt");
        table.AddField(u"curPrice");
    }
    for (int q = 0; q < 300; ++q) {
        auto& query = db->AddQuery(u"qryOpenPositions" + NumberText(q));
        query.AddField(u"lngId");
        query.AddParameter(u"[Since]");
    }
    testkit::Win32Window w(db);
    gView = w.View.get();
    SetWindowPos(w.View->Handle(), nullptr, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(w.View->Handle(), SW_SHOW);
    SetForegroundWindow(w.View->Handle());
    Settle();
    Shoot("fresh");

    w.ChooseDb();
    Settle();
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, &WatchProgress);
    w.Click(WindowControl::cmdRun);
    KillTimer(nullptr, timer);
    Settle();
    Shoot("done");

    w.View->OnPrefixesDialog = [](HWND dialog) {
        for (int i = 0; i < 10; ++i) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
            Sleep(30);
        }
        Shoot("prefixes", dialog);
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    };
    w.Click(WindowControl::cmdPrefixes);
    SetTimer(nullptr, 0, 100, &WatchAbout);
    w.Click(WindowControl::cmdAbout);
    Settle();
    // Dragged as small as it goes: the least tracking size holds it.
    MINMAXINFO least{};
    SendMessageW(w.View->Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&least));
    SetWindowPos(w.View->Handle(), nullptr, 0, 0, least.ptMinTrackSize.x, least.ptMinTrackSize.y,
                 SWP_NOMOVE | SWP_NOZORDER);
    Settle();
    Shoot("least");
    gView = nullptr;
    return EXIT_SUCCESS;
}
