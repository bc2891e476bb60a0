#include "ui/win32/CInfoList.h"

#include <algorithm>
#include <tuple>

#include "ui/win32/Win32Text.h"

namespace morvane::win32 {

namespace {

void RegisterInfoListClass(WNDPROC proc) {
    static bool registered = false;
    if (registered) return;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kInfoListClass;
    RegisterClassExW(&wc);
    registered = true;
}

}  // namespace

void CInfoList::Create(HWND parent, int id) {
    RegisterInfoListClass(&CInfoList::Proc);
    mHwnd =
        CreateWindowExW(WS_EX_CLIENTEDGE, kInfoListClass, L"",
                        WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL, 0, 0, 10, 10,
                        parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), this);
    UpdateScroll();
}

LRESULT CALLBACK CInfoList::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<CInfoList*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->mHwnd = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<CInfoList*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->mHwnd = nullptr;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    return self->Handle(message, wParam, lParam);
}

int CInfoList::VisibleRows() const {
    RECT client{};
    GetClientRect(mHwnd, &client);
    return std::max(1, static_cast<int>(client.bottom) / mRowHeight);
}

void CInfoList::UpdateScroll() {
    RECT client{};
    GetClientRect(mHwnd, &client);
    const int page = VisibleRows();
    mTop = std::clamp(mTop, 0, std::max(0, Count() - page));
    mLeft = std::clamp(mLeft, 0, std::max(0, mExtent - static_cast<int>(client.right)));
    const ScrollState vertical{std::max(0, Count() - 1), page, mTop};
    const ScrollState horizontal{std::max(0, mExtent - 1), std::max<int>(1, client.right), mLeft};
    // Drawing the scroll bars is slow under Wine (about 12 ms for both, where a run shows a
    // block of lines every 100 ms): a bar is set only when it changes, and drawn with the frame
    // at a later paint (FrameChanged).
    bool changed = false;
    for (auto [bar, state, shown] :
         {std::tuple{SB_VERT, vertical, &mShownVertical}, std::tuple{SB_HORZ, horizontal, &mShownHorizontal}}) {
        if (*shown == state) continue;
        SCROLLINFO info{sizeof(info),
                        SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL,
                        0,
                        state.Max,
                        static_cast<UINT>(state.Page),
                        state.Pos,
                        0};
        SetScrollInfo(mHwnd, bar, &info, FALSE);
        *shown = state;
        changed = true;
    }
    if (changed) FrameChanged();
}

void CInfoList::FrameChanged() {
    mFrameStale = true;
    // While the list is disabled, a run is filling it: its bars are drawn at most twice a second,
    // and once more when it is enabled again.
    if (IsWindowEnabled(mHwnd) == FALSE && GetTickCount64() - mFrameDrawnAt < kDisabledFrameMs) return;
    InvalidateFrame();
}

void CInfoList::InvalidateFrame() {
    if (!mFrameStale) return;
    mFrameStale = false;
    mFrameDrawnAt = GetTickCount64();
    // The window less its client area, in client coordinates: the bars and the edge only.
    RECT window{};
    RECT client{};
    GetWindowRect(mHwnd, &window);
    GetClientRect(mHwnd, &client);
    MapWindowPoints(HWND_DESKTOP, mHwnd, reinterpret_cast<POINT*>(&window), 2);
    const HRGN frame = CreateRectRgnIndirect(&window);
    const HRGN inside = CreateRectRgnIndirect(&client);
    CombineRgn(frame, frame, inside, RGN_DIFF);
    RedrawWindow(mHwnd, nullptr, frame, RDW_FRAME | RDW_INVALIDATE);
    DeleteObject(inside);
    DeleteObject(frame);
}

void CInfoList::Append(const InfoLines& lines) {
    if (lines.Empty()) return;
    const int first = Count();
    mLines.Append(lines);
    Added(first);
}

void CInfoList::Take(InfoLines& lines) {
    if (lines.Empty()) return;
    const int first = Count();
    mLines.Take(lines);
    Added(first);
}

void CInfoList::Added(int first) {
    UpdateScroll();
    if (first <= mTop + VisibleRows()) InvalidateRect(mHwnd, nullptr, TRUE);
}

void CInfoList::ScrollTo(int top, int left) {
    const int oldTop = mTop;
    const int oldLeft = mLeft;
    mTop = top;
    mLeft = left;
    UpdateScroll();
    if (mTop != oldTop || mLeft != oldLeft) InvalidateRect(mHwnd, nullptr, TRUE);
}

void CInfoList::Select(int row) {
    if (Count() == 0) return;
    mCurrent = std::clamp(row, 0, Count() - 1);
    int top = mTop;
    if (mCurrent < top) top = mCurrent;
    if (mCurrent >= top + VisibleRows()) top = mCurrent - VisibleRows() + 1;
    ScrollTo(top, mLeft);
    InvalidateRect(mHwnd, nullptr, TRUE);
}

void CInfoList::Paint() {
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(mHwnd, &paint);
    RECT client{};
    GetClientRect(mHwnd, &client);
    const bool enabled = IsWindowEnabled(mHwnd) != FALSE;
    FillRect(dc, &paint.rcPaint, GetSysColorBrush(COLOR_WINDOW));
    const HGDIOBJ old = SelectObject(dc, mFont ? mFont : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    const int first = mTop + static_cast<int>(paint.rcPaint.top) / mRowHeight;
    for (int row = first, y = (first - mTop) * mRowHeight; row < Count() && y < paint.rcPaint.bottom;
         ++row, y += mRowHeight) {
        RECT line{0, y, client.right, y + mRowHeight};
        const bool selected = row == mCurrent;
        if (selected) FillRect(dc, &line, GetSysColorBrush(enabled ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
        SetTextColor(dc, GetSysColor(!enabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        const TextView text = mLines[static_cast<std::size_t>(row)];
        ExtTextOutW(dc, 2 - mLeft, y, ETO_CLIPPED, &line, reinterpret_cast<const wchar_t*>(text.data()),
                    static_cast<UINT>(std::min<std::size_t>(text.size(), 8192)), nullptr);
        if (selected && GetFocus() == mHwnd) DrawFocusRect(dc, &line);
    }
    SelectObject(dc, old);
    EndPaint(mHwnd, &paint);
}

void CInfoList::SetFont(HFONT font, bool redraw) {
    mFont = font;
    const HDC dc = GetDC(mHwnd);
    const HGDIOBJ old = SelectObject(dc, mFont);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(mHwnd, dc);
    mRowHeight = std::max<LONG>(1, metrics.tmHeight);
    UpdateScroll();
    if (redraw) InvalidateRect(mHwnd, nullptr, TRUE);
}

void CInfoList::KeepWholeLines(WINDOWPOS& pos) const {
    if ((pos.flags & SWP_NOSIZE) != 0) return;
    RECT window{};
    RECT client{};
    GetWindowRect(mHwnd, &window);
    GetClientRect(mHwnd, &client);
    const int frame = (window.bottom - window.top) - client.bottom;
    const int rows = std::max(0, (pos.cy - frame) / mRowHeight);
    pos.cy = std::min(pos.cy, frame + rows * mRowHeight);
}

void CInfoList::Click(int y) {
    SetFocus(mHwnd);
    const int row = mTop + y / mRowHeight;
    if (row < Count()) Select(row);
}

bool CInfoList::Key(WPARAM key) {
    const int page = VisibleRows();
    switch (key) {
    case VK_UP: Select(mCurrent - 1); return true;
    case VK_DOWN: Select(mCurrent + 1); return true;
    case VK_PRIOR: Select(mCurrent - page); return true;
    case VK_NEXT: Select(mCurrent + page); return true;
    case VK_HOME: Select(0); return true;
    case VK_END: Select(Count() - 1); return true;
    case VK_LEFT: ScrollTo(mTop, mLeft - mRowHeight); return true;
    case VK_RIGHT: ScrollTo(mTop, mLeft + mRowHeight); return true;
    default: return false;
    }
}

void CInfoList::Scroll(int bar, int request) {
    const bool vertical = bar == SB_VERT;
    SCROLLINFO info{sizeof(info), SIF_ALL};
    GetScrollInfo(mHwnd, bar, &info);
    const int step = vertical ? 1 : mRowHeight;
    int pos = info.nPos;
    switch (request) {
    case SB_LINEUP: pos -= step; break;
    case SB_LINEDOWN: pos += step; break;
    case SB_PAGEUP: pos -= static_cast<int>(info.nPage); break;
    case SB_PAGEDOWN: pos += static_cast<int>(info.nPage); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = info.nTrackPos; break;
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = info.nMax; break;
    default: break;
    }
    if (vertical) {
        ScrollTo(pos, mLeft);
    } else {
        ScrollTo(mTop, pos);
    }
}

LRESULT CInfoList::ListBoxMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case LB_GETCOUNT: return Count();
    case LB_GETTEXTLEN: return wParam < mLines.Count() ? static_cast<LRESULT>(mLines[wParam].size()) : LB_ERR;
    case LB_GETTEXT: {
        if (wParam >= mLines.Count() || lParam == 0) return LB_ERR;
        const TextView text = mLines[wParam];
        auto* out = reinterpret_cast<wchar_t*>(lParam);
        std::copy(text.begin(), text.end(), out);
        out[text.size()] = L'\0';
        return static_cast<LRESULT>(text.size());
    }
    case LB_ADDSTRING: Append({FromWide(reinterpret_cast<const wchar_t*>(lParam))}); return Count() - 1;
    case LB_GETITEMHEIGHT: return mRowHeight;
    case LB_GETTOPINDEX: return mTop;
    case LB_GETCURSEL: return mCurrent < 0 ? LB_ERR : mCurrent;
    case LB_SETHORIZONTALEXTENT:
        mExtent = static_cast<int>(wParam);
        UpdateScroll();
        return 0;
    case LB_GETHORIZONTALEXTENT: return mExtent;
    default: return DefWindowProcW(mHwnd, message, wParam, lParam);
    }
}

LRESULT CInfoList::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: Paint(); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SETFONT: SetFont(reinterpret_cast<HFONT>(wParam), LOWORD(lParam) != 0); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(mFont);
    // Whole lines only: the height snaps down to a whole number of lines.
    case WM_WINDOWPOSCHANGING: KeepWholeLines(*reinterpret_cast<WINDOWPOS*>(lParam)); return 0;
    case WM_ENABLE:
        if (wParam != FALSE) InvalidateFrame();
        InvalidateRect(mHwnd, nullptr, TRUE);
        return 0;
    case WM_SIZE: UpdateScroll(); [[fallthrough]];
    case WM_SETFOCUS:
    case WM_KILLFOCUS: InvalidateRect(mHwnd, nullptr, TRUE); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN: Click(static_cast<short>(HIWORD(lParam))); return 0;
    case WM_MOUSEWHEEL: ScrollTo(mTop - 3 * static_cast<short>(HIWORD(wParam)) / WHEEL_DELTA, mLeft); return 0;
    case WM_KEYDOWN: return Key(wParam) ? 0 : DefWindowProcW(mHwnd, message, wParam, lParam);
    case WM_VSCROLL: Scroll(SB_VERT, LOWORD(wParam)); return 0;
    case WM_HSCROLL: Scroll(SB_HORZ, LOWORD(wParam)); return 0;
    default: return ListBoxMessage(message, wParam, lParam);
    }
}

}  // namespace morvane::win32
