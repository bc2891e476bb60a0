#pragma once
// The message list of the Windows window: a list of lines in one font, every line the same
// height, that shows whole lines only (its height snaps down to a whole number of lines) and
// scrolls sideways up to its horizontal extent. Both scroll bars always show (disabled while
// there is nothing to scroll), so that a bar coming up does not cut the last line. It keeps the lines itself and draws only those
// in view, so that adding a block of lines costs one update of the scroll bars however long the
// list is (the system's list box updates them at every line). It answers the list box messages
// for its lines: LB_GETCOUNT, LB_GETTEXT, LB_GETTEXTLEN, LB_GETITEMHEIGHT, LB_GETTOPINDEX,
// LB_GETCURSEL, LB_SETHORIZONTALEXTENT, LB_GETHORIZONTALEXTENT and LB_ADDSTRING.

#include <windows.h>

#include "ui/InfoLines.h"

namespace morvane::win32 {

inline constexpr wchar_t kInfoListClass[] = L"MorvaneInfoList";

class CInfoList {
public:
    void Create(HWND parent, int id);
    [[nodiscard]] HWND Handle() const noexcept { return mHwnd; }
    [[nodiscard]] const InfoLines& Lines() const noexcept { return mLines; }
    // Appends lines at the end as one block; no selection, no scrolling.
    void Append(const InfoLines& lines);
    // The same, taking over the fuller blocks of lines (InfoLines::Take); lines is left empty.
    void Take(InfoLines& lines);

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    // One routine per message: Handle picks it; the list box messages are ListBoxMessage's.
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT ListBoxMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void Paint();
    // After lines were added from row first on: the scroll bars, and the view when they show.
    void Added(int first);
    void SetFont(HFONT font, bool redraw);
    void KeepWholeLines(WINDOWPOS& pos) const;
    void Click(int y);
    // False for a key the list leaves to the system.
    bool Key(WPARAM key);
    void Scroll(int bar, int request);
    // Sets the scroll bars from the lines, the view and the extent; they are drawn at a later
    // paint.
    void UpdateScroll();
    // The bars changed: the frame is to be drawn again, soon or (while a run fills the list) at
    // most every kDisabledFrameMs; InvalidateFrame asks for that paint when the frame is stale.
    void FrameChanged();
    void InvalidateFrame();
    void ScrollTo(int top, int left);
    void Select(int row);
    [[nodiscard]] int VisibleRows() const;
    [[nodiscard]] int Count() const { return static_cast<int>(mLines.Count()); }

    HWND mHwnd = nullptr;
    HFONT mFont = nullptr;
    InfoLines mLines;
    int mRowHeight = 16;
    int mTop = 0;       // first line in view
    int mLeft = 0;      // first pixel column in view
    int mExtent = 0;    // the width that can be scrolled to, in pixels
    int mCurrent = -1;  // the selected line
    // A scroll bar as last set (range 0 to Max); Page -1: not set yet.
    struct ScrollState {
        int Max = 0;
        int Page = -1;
        int Pos = 0;
        bool operator==(const ScrollState&) const = default;
    };
    ScrollState mShownVertical;
    ScrollState mShownHorizontal;
    static constexpr ULONGLONG kDisabledFrameMs = 500;
    bool mFrameStale = false;     // the bars changed since the frame was last asked to be drawn
    ULONGLONG mFrameDrawnAt = 0;  // GetTickCount64 then
};

}  // namespace morvane::win32
