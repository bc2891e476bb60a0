#pragma once
// The main window's layout routine, written against the sizes it reads and sets (all in twips),
// so that it runs on the real widgets as well as on a plain record of sizes.

#include <cstddef>
#include <cstdint>

namespace morvane {

// The controls the layout moves. Dir, TxtDb and Open lie in the frame, relative to its corner;
// the others lie in the window's client area. Status is the status area right of Cancel;
// Prefixes and About are two small buttons in the frame, right of Open.
enum class LayoutControl : std::uint8_t { Run, Cancel, Frame, Dir, TxtDb, Open, Info, Status, Prefixes, About };
inline constexpr std::size_t kLayoutControlCount = 10;

struct TwipsRect {
    float Left = 0;
    float Top = 0;
    float Width = 0;
    float Height = 0;
    friend bool operator==(const TwipsRect&, const TwipsRect&) = default;
};

// What the layout needs from a window. A control may adjust a size it is given (a list that
// shows whole lines only); Rect then reports the size it took. Any call may fail (VbError).
class ILayoutSurface {
public:
    virtual ~ILayoutSurface() = default;
    // The outer size, border and title bar included.
    [[nodiscard]] virtual float OuterWidth() = 0;
    [[nodiscard]] virtual float OuterHeight() = 0;
    virtual void SetOuterWidth(float width) = 0;
    virtual void SetOuterHeight(float height) = 0;
    [[nodiscard]] virtual float ClientWidth() = 0;
    [[nodiscard]] virtual float ClientHeight() = 0;
    [[nodiscard]] virtual TwipsRect Rect(LayoutControl control) = 0;
    // Moves a control, keeping its size.
    virtual void Move(LayoutControl control, float left, float top) = 0;
    // Moves and sizes a control in one operation. The width comes in double precision: the
    // directory list's width is computed that way.
    virtual void Move(LayoutControl control, float left, float top, double width, float height) = 0;
};

// The designed height of the Open button. The frame height is built from it rather than from
// the button's height of the pass before: a directory list that takes any height asked for
// would otherwise make the frame taller on every pass.
inline constexpr float kDesignedOpenHeight = 855.0F;

// The window's designed size (twips).
inline constexpr float kDesignedWidth = 10995.0F;
inline constexpr float kDesignedHeight = 8625.0F;

// Places every control at its designed position and size (twips, client coordinates), as the
// window is drawn before its first arrangement; both views start from these figures.
void PlaceDesignedControls(ILayoutSurface& surface);

// Keeps the window at least at its minimum size and arranges the controls; last, the status
// area takes the free space right of Cancel, at the buttons' top and height, 50 from the right
// edge (no width when there is no room), and Open gives the right end of its place to Prefixes
// (at its top) and About (at its bottom), as wide as Run and at most as high, 100 from it. busy is the window's
// re-entrancy guard: a call that finds it set returns at once; otherwise it is 1 while the
// routine runs and 0 after, also when a step fails (the first failure ends the routine).
void ArrangeControls(ILayoutSurface& surface, std::int32_t& busy);

// The frame height and the minimum outer size for the given heights of the text box and the
// Run button and width of the Run button.
[[nodiscard]] float LayoutFrameHeight(float txtDbHeight);
[[nodiscard]] float LayoutMinHeight(float txtDbHeight, float runHeight);
[[nodiscard]] float LayoutMinWidth(float runWidth);

}  // namespace morvane
