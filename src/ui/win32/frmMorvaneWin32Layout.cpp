// The main window's layout on Win32: the designed sizes, and the sizes the layout routine reads
// and sets, kept in twips and rounded to pixels at the window's DPI only when handed to a
// window. Dir, txtDb and cmdOpen are children of the main window like the frame, placed at the
// frame's position plus their own.
#include <algorithm>

#include "text/Err.h"
#include "ui/Twips.h"
#include "ui/win32/frmMorvaneWin32.h"

namespace morvane::win32 {

namespace {

constexpr std::int32_t kInvalidPropertyValue = 380;

std::size_t Slot(LayoutControl control) { return static_cast<std::size_t>(control); }

bool InFrame(LayoutControl control) {
    return control == LayoutControl::Dir || control == LayoutControl::TxtDb || control == LayoutControl::Open ||
           control == LayoutControl::Prefixes || control == LayoutControl::About;
}

}  // namespace

int frmMorvaneWin32::Px(double twips) const { return TwipsToPixels(twips, mDpi); }
float frmMorvaneWin32::Twips(int pixels) const { return PixelsToTwips(pixels, mDpi); }

SIZE frmMorvaneWin32::MinimumTrackSize() {
    const TwipsRect run = mTwips[Slot(LayoutControl::Run)];
    const TwipsRect txt = mTwips[Slot(LayoutControl::TxtDb)];
    // The list gives back up to one line to show whole lines, and the layout then makes the
    // window that much lower than its minimum: the least size leaves room for that.
    const int row = static_cast<int>(SendMessageW(lstInfo, LB_GETITEMHEIGHT, 0, 0));
    return SIZE{Px(LayoutMinWidth(run.Width)), Px(LayoutMinHeight(txt.Height, run.Height)) - std::max(0, row)};
}

void frmMorvaneWin32::SetDesignedGeometry() {
    // The designed size is the client area here; the outer size adds the border.
    RECT outer{0, 0, Px(kDesignedWidth), Px(kDesignedHeight)};
    AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongPtrW(mHwnd, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(mHwnd, GWL_EXSTYLE)));
    mOuterWidth = Twips(outer.right - outer.left);
    mOuterHeight = Twips(outer.bottom - outer.top);
    SetWindowPos(mHwnd, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    PlaceDesignedControls(*this);
}

HWND frmMorvaneWin32::Window(LayoutControl control) const {
    switch (control) {
    case LayoutControl::Run: return cmdRun;
    case LayoutControl::Cancel: return cmdCancel;
    case LayoutControl::Frame: return frDbOpen;
    case LayoutControl::Dir: return Dir.Handle();
    case LayoutControl::TxtDb: return txtDb;
    case LayoutControl::Open: return cmdOpen;
    case LayoutControl::Info: return lstInfo;
    case LayoutControl::Status: return lblStatus;
    case LayoutControl::Prefixes: return cmdPrefixes;
    case LayoutControl::About: return cmdAbout;
    }
    Raise(errc::InvalidCall, u"frmMorvaneWin32.Window");
}

RECT frmMorvaneWin32::PixelRect(LayoutControl control) const {
    RECT r{};
    GetWindowRect(Window(control), &r);
    MapWindowPoints(HWND_DESKTOP, mHwnd, reinterpret_cast<POINT*>(&r), 2);
    if (InFrame(control)) {
        RECT frame{};
        GetWindowRect(frDbOpen, &frame);
        MapWindowPoints(HWND_DESKTOP, mHwnd, reinterpret_cast<POINT*>(&frame), 2);
        OffsetRect(&r, -frame.left, -frame.top);
    }
    return r;
}

void frmMorvaneWin32::Place(LayoutControl control) {
    const TwipsRect& kept = mTwips[Slot(control)];
    double left = kept.Left;
    double top = kept.Top;
    if (InFrame(control)) {
        left += mTwips[Slot(LayoutControl::Frame)].Left;
        top += mTwips[Slot(LayoutControl::Frame)].Top;
    }
    // Rounded where the control lies in the client area, so that it stays put when only the
    // frame moves by whole pixels.
    const int x = Px(left);
    const int y = Px(top);
    const int w = std::max(0, Px(left + kept.Width) - x);
    const int h = std::max(0, Px(top + kept.Height) - y);
    if (control == LayoutControl::Status) {
        PlaceStatus();
        return;
    }
    SetWindowPos(Window(control), nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    if (control == LayoutControl::Frame) {
        for (const LayoutControl inner : {LayoutControl::Dir, LayoutControl::TxtDb, LayoutControl::Open,
                                          LayoutControl::Prefixes, LayoutControl::About}) {
            Place(inner);
        }
    }
}

void frmMorvaneWin32::PlaceStatus() {
    const TwipsRect& kept = mTwips[Slot(LayoutControl::Status)];
    const int x = Px(kept.Left);
    const int y = Px(kept.Top);
    const int w = std::max(0, Px(kept.Left + kept.Width) - x);
    const int h = std::max(0, Px(kept.Top + kept.Height) - y);
    SetWindowPos(lblStatus, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    FitStatus();
    // During a run: the bar, and its label ("queries 12/20") right of it.
    const int labelWidth = std::min(w, Px(2400));
    const int gap = Px(100);
    const int barWidth = std::max(0, w - labelWidth - gap);
    SetWindowPos(prgRun, nullptr, x, y, barWidth, h, SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(lblProgress, nullptr, x + barWidth + gap, y, std::max(0, w - barWidth - gap), h,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// The value kept in twips while the window still has its rounded pixels, else the pixels.
static float ReadBack(float kept, int pixels, int keptPixels, float pixelTwips) {
    return keptPixels == pixels ? kept : pixelTwips;
}

float frmMorvaneWin32::OuterWidth() {
    RECT r{};
    GetWindowRect(mHwnd, &r);
    const int pixels = r.right - r.left;
    return ReadBack(mOuterWidth, pixels, Px(mOuterWidth), Twips(pixels));
}

float frmMorvaneWin32::OuterHeight() {
    RECT r{};
    GetWindowRect(mHwnd, &r);
    const int pixels = r.bottom - r.top;
    return ReadBack(mOuterHeight, pixels, Px(mOuterHeight), Twips(pixels));
}

void frmMorvaneWin32::SetOuterWidth(float width) {
    if (width < 0) Raise(kInvalidPropertyValue, u"frmMorvaneWin32.Width", u"Invalid property value");
    RECT r{};
    GetWindowRect(mHwnd, &r);
    mOuterWidth = width;
    SetWindowPos(mHwnd, nullptr, 0, 0, Px(width), r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void frmMorvaneWin32::SetOuterHeight(float height) {
    if (height < 0) Raise(kInvalidPropertyValue, u"frmMorvaneWin32.Height", u"Invalid property value");
    RECT r{};
    GetWindowRect(mHwnd, &r);
    mOuterHeight = height;
    SetWindowPos(mHwnd, nullptr, 0, 0, r.right - r.left, Px(height), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

float frmMorvaneWin32::ClientWidth() {
    RECT outer{};
    RECT client{};
    GetWindowRect(mHwnd, &outer);
    GetClientRect(mHwnd, &client);
    return OuterWidth() - Twips((outer.right - outer.left) - client.right);
}

float frmMorvaneWin32::ClientHeight() {
    RECT outer{};
    RECT client{};
    GetWindowRect(mHwnd, &outer);
    GetClientRect(mHwnd, &client);
    return OuterHeight() - Twips((outer.bottom - outer.top) - client.bottom);
}

TwipsRect frmMorvaneWin32::Rect(LayoutControl control) {
    const TwipsRect& kept = mTwips[Slot(control)];
    if (control == LayoutControl::Status) return kept;
    const RECT r = PixelRect(control);
    double left = kept.Left;
    double top = kept.Top;
    if (InFrame(control)) {
        left += mTwips[Slot(LayoutControl::Frame)].Left;
        top += mTwips[Slot(LayoutControl::Frame)].Top;
    }
    const int x = Px(left);
    const int y = Px(top);
    const int keptWidth = std::max(0, Px(left + kept.Width) - x);
    const int keptHeight = std::max(0, Px(top + kept.Height) - y);
    const int frameX = InFrame(control) ? Px(mTwips[Slot(LayoutControl::Frame)].Left) : 0;
    const int frameY = InFrame(control) ? Px(mTwips[Slot(LayoutControl::Frame)].Top) : 0;
    return TwipsRect{ReadBack(kept.Left, r.left + frameX, x, Twips(r.left)),
                     ReadBack(kept.Top, r.top + frameY, y, Twips(r.top)),
                     ReadBack(kept.Width, r.right - r.left, keptWidth, Twips(r.right - r.left)),
                     ReadBack(kept.Height, r.bottom - r.top, keptHeight, Twips(r.bottom - r.top))};
}

void frmMorvaneWin32::Move(LayoutControl control, float left, float top) {
    const TwipsRect now = Rect(control);
    mTwips[Slot(control)] = TwipsRect{left, top, now.Width, now.Height};
    Place(control);
}

void frmMorvaneWin32::Move(LayoutControl control, float left, float top, double width, float height) {
    if (width < 0 || height < 0) Raise(kInvalidPropertyValue, u"frmMorvaneWin32.Move", u"Invalid property value");
    mTwips[Slot(control)] = TwipsRect{left, top, static_cast<float>(width), height};
    Place(control);
}

}  // namespace morvane::win32
