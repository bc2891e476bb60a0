// The main window's Win32 view: its messages, each handled by a routine of its own, and the
// message loops (the modal show and the logic's yields).
#include "ui/win32/frmMorvaneWin32.h"

#include <commctrl.h>

#include <cstdlib>

#include "text/Err.h"
#include "ui/win32/Win32Text.h"

namespace morvane::win32 {

namespace {

frmMorvaneWin32::FailureHandler& UnhandledFailureHandler() {
    static frmMorvaneWin32::FailureHandler handler;
    return handler;
}

}  // namespace

void frmMorvaneWin32::SetUnhandledFailureHandler(FailureHandler handler) {
    UnhandledFailureHandler() = std::move(handler);
}

LRESULT CALLBACK frmMorvaneWin32::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<frmMorvaneWin32*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self == nullptr || self->mHwnd == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
    // No failure goes back through the system's frames.
    try {
        return self->Handle(message, wParam, lParam);
    } catch (...) {
        const ErrRecord failure = RecordOfCurrentException();
        if (UnhandledFailureHandler()) {
            UnhandledFailureHandler()(failure);
            return 0;
        }
        const Text text = u"Run-time error '" + NumberText(failure.Number) + u"':\r\n\r\n" + failure.Description +
                          u"\r\n\r\nSource: " + failure.Source;
        MessageBoxW(nullptr, Wide(text), L"Morvane", MB_OK | MB_ICONERROR | MB_TASKMODAL);
        ExitProcess(EXIT_FAILURE);
    }
}

LRESULT frmMorvaneWin32::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND: OnCommand(LOWORD(wParam), HIWORD(wParam)); return 0;
    case DM_GETDEFID: return MAKELRESULT(kIdRun, DC_HASDEFID);
    case WM_NOTIFY: OnNotify(*reinterpret_cast<const NMHDR*>(lParam), lParam); return 0;
    case WM_SIZE:
        if (mLoaded) mForm.Form_Resize(wParam == SIZE_MINIMIZED);
        return 0;
    case WM_GETMINMAXINFO: OnGetMinMaxInfo(*reinterpret_cast<MINMAXINFO*>(lParam)); return 0;
    case WM_DPICHANGED: OnDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam)); return 0;
    case WM_PAINT: PaintFrameEdge(); return 0;
    case WM_CLOSE:
        if (mForm.Form_QueryUnload()) DestroyWindow(mHwnd);
        return 0;
    case WM_DESTROY: mHwnd = nullptr; return 0;
    case kMsgReleaseFinishedRun: mForm.ReleaseFinishedRun(); return 0;
    default: return DefWindowProcW(mHwnd, message, wParam, lParam);
    }
}

void frmMorvaneWin32::OnNotify(const NMHDR& header, LPARAM lParam) {
    if (header.hwndFrom == Dir.Handle() && Dir.OnNotify(header, lParam) && mLoaded) mForm.Dir_Change();
}

void frmMorvaneWin32::OnGetMinMaxInfo(MINMAXINFO& info) {
    // The user cannot shrink the window below the size the layout keeps.
    if (!mLoaded) return;
    const SIZE least = MinimumTrackSize();
    info.ptMinTrackSize.x = least.cx;
    info.ptMinTrackSize.y = least.cy;
}

void frmMorvaneWin32::OnDpiChanged(UINT dpi, const RECT& suggested) {
    // The size in twips as it was at the old DPI (the user may have resized the window).
    mOuterWidth = OuterWidth();
    mOuterHeight = OuterHeight();
    mDpi = dpi > 0 ? dpi : mDpi;
    CreateFonts();
    ApplyFonts();
    mWidestLine = 0;
    WidenList(mInfo.Lines(), 0);
    for (std::size_t c = 0; c < kLayoutControlCount; ++c) Place(static_cast<LayoutControl>(c));
    // The window keeps its size in twips; the layout runs on the resize.
    SetWindowPos(mHwnd, nullptr, suggested.left, suggested.top, Px(mOuterWidth), Px(mOuterHeight),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    mForm.Form_Resize(false);
}

void frmMorvaneWin32::PaintFrameEdge() {
    // The frame's etched edge, also where a group box without a caption draws none itself
    // (Wine); where it does, it draws the same edge on top.
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(mHwnd, &paint);
    RECT frame{};
    GetWindowRect(frDbOpen, &frame);
    MapWindowPoints(HWND_DESKTOP, mHwnd, reinterpret_cast<POINT*>(&frame), 2);
    const HGDIOBJ old = SelectObject(dc, mDefaultFont);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    frame.top += metrics.tmHeight / 2 - 1;
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    EndPaint(mHwnd, &paint);
}

void frmMorvaneWin32::OnCommand(int id, int code) {
    if (id == kIdTxtDb && code == EN_CHANGE) {
        if (mLoaded) mForm.txtDb_Change(ControlText(txtDb));
        return;
    }
    if (code != BN_CLICKED) return;
    switch (id) {
    case kIdPrefixes: mForm.cmdPrefixes_Click(); break;
    case kIdAbout: mForm.cmdAbout_Click(); break;
    case kIdOpen: mForm.cmdOpen_Click(); break;
    // Enter presses Run only while it is enabled.
    case kIdRun:
        if (IsWindowEnabled(cmdRun)) {
            mForm.cmdRun_Click();
            PostMessageW(mHwnd, kMsgReleaseFinishedRun, 0, 0);
        }
        break;
    case kIdCancel: mForm.cmdCancel_Click(); break;
    default: break;
    }
}

void frmMorvaneWin32::ShowModal() {
    ShowWindow(mHwnd, SW_SHOW);
    UpdateWindow(mHwnd);
    MSG msg;
    while (mHwnd != nullptr) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(static_cast<int>(msg.wParam));  // for whoever runs the outer loop
            break;
        }
        if (got < 0) break;
        if (mHwnd != nullptr && IsDialogMessageW(mHwnd, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void frmMorvaneWin32::PumpMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        // Tab, Enter and Esc work as in a dialog.
        if (mHwnd != nullptr && IsDialogMessageW(mHwnd, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// The logic serves the events at most every few milliseconds during a run (its clock is set
// where the window is made).
void frmMorvaneWin32::DoEvents() { PumpMessages(); }

}  // namespace morvane::win32
