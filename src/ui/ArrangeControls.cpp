#include "ui/ArrangeControls.h"

#include <algorithm>

#include "text/Err.h"

namespace morvane {

float LayoutFrameHeight(float txtDbHeight) { return 2.0F * txtDbHeight + kDesignedOpenHeight + 200.0F; }

float LayoutMinHeight(float txtDbHeight, float runHeight) {
    const float frame = LayoutFrameHeight(txtDbHeight);
    return frame + 50.0F + 50.0F + 2.0F * kDesignedOpenHeight + 50.0F + 3.0F * runHeight + 50.0F;
}

float LayoutMinWidth(float runWidth) { return 5.0F * runWidth + 50.0F + 50.0F; }

void PlaceDesignedControls(ILayoutSurface& surface) {
    using C = LayoutControl;
    surface.Move(C::Frame, 120, 120, 10695, 1815);
    surface.Move(C::Dir, 120, 240, 1815, 1440);
    surface.Move(C::TxtDb, 2160, 240, 8415, 375);
    surface.Move(C::Open, 2160, 840, 7100, kDesignedOpenHeight);
    surface.Move(C::Info, 120, 2280, 10695, 5730);
    surface.Move(C::Run, 120, 8160, 1215, 375);
    surface.Move(C::Cancel, 1440, 8160, 1215, 375);
    surface.Move(C::Status, 2755, 8160, 8190, 375);
    surface.Move(C::Prefixes, 9360, 840, 1215, 375);
    surface.Move(C::About, 9360, 1320, 1215, 375);
}

namespace {

using C = LayoutControl;

// The form at its least size, Run and Cancel at its bottom, the frame with the directory list,
// the database's box and the open list.
struct UpperPlaces {
    TwipsRect Run;    // the Run button as it stood then
    TwipsRect Frame;  // the frame
    float ClientWidth;
};
UpperPlaces ArrangeUpper(ILayoutSurface& s) {
    const float t = s.Rect(C::TxtDb).Height;
    const TwipsRect run0 = s.Rect(C::Run);
    const float frameHeight = LayoutFrameHeight(t);
    const float minH = LayoutMinHeight(t, run0.Height);
    const float minW = LayoutMinWidth(run0.Width);
    if (s.OuterWidth() < minW) s.SetOuterWidth(minW);
    if (s.OuterHeight() < minH) s.SetOuterHeight(minH);

    const float cw = s.ClientWidth();
    const float ch = s.ClientHeight();
    s.Move(C::Run, 50.0F, ch - s.Rect(C::Run).Height - 50.0F);
    const TwipsRect run = s.Rect(C::Run);
    s.Move(C::Cancel, run.Left + run.Width + 100.0F, ch - s.Rect(C::Cancel).Height - 50.0F);

    s.Move(C::Frame, 50.0F, 50.0F, static_cast<double>(cw - 100.0F), frameHeight);
    const TwipsRect frame = s.Rect(C::Frame);
    s.Move(C::Dir, 100.0F, 200.0F, 0.4 * static_cast<double>(frame.Width), frame.Height - 200.0F);

    const TwipsRect dir = s.Rect(C::Dir);
    s.Move(C::TxtDb, dir.Left + dir.Width + 100.0F, dir.Top,
           static_cast<double>(frame.Width - dir.Left - dir.Width - 200.0F), s.Rect(C::TxtDb).Height);

    const TwipsRect txt = s.Rect(C::TxtDb);
    const float dirHeight = s.Rect(C::Dir).Height;
    s.Move(C::Open, txt.Left, txt.Top + txt.Height + 100.0F, static_cast<double>(txt.Width),
           dirHeight - txt.Top - txt.Height - 100.0F);
    const TwipsRect open = s.Rect(C::Open);
    s.Move(C::Open, open.Left, frame.Height - open.Height - 100.0F);
    return UpperPlaces{run, frame, cw};
}

// The info list between the frame and the buttons; the form grows or shrinks by what the list
// took beyond the height asked, the buttons and the status area follow.
void ArrangeLower(ILayoutSurface& s, const UpperPlaces& upper) {
    const float cw = upper.ClientWidth;
    const TwipsRect& run = upper.Run;
    const TwipsRect& frame = upper.Frame;
    const float askedInfoHeight = run.Top - (frame.Top + 200.0F + frame.Height);
    s.Move(C::Info, 50.0F, frame.Top + frame.Height + 100.0F, static_cast<double>(cw - 100.0F), askedInfoHeight);
    const float d = s.Rect(C::Info).Height - askedInfoHeight;

    s.SetOuterHeight(s.OuterHeight() + d);
    const TwipsRect runNow = s.Rect(C::Run);
    s.Move(C::Run, runNow.Left, runNow.Top + d);
    const TwipsRect cancel = s.Rect(C::Cancel);
    s.Move(C::Cancel, cancel.Left, s.Rect(C::Run).Top);

    const TwipsRect cancelNow = s.Rect(C::Cancel);
    const float statusLeft = cancelNow.Left + cancelNow.Width + 100.0F;
    s.Move(C::Status, statusLeft, cancelNow.Top, static_cast<double>(std::max(0.0F, cw - 50.0F - statusLeft)),
           cancelNow.Height);
}

// Prefixes and About, as wide as Run, stand right of Open at its top and its bottom.
void ArrangeSideButtons(ILayoutSurface& s, const TwipsRect& run) {
    const TwipsRect openNow = s.Rect(C::Open);
    const float side = run.Width;
    const float sideLeft = openNow.Left + openNow.Width - side;
    const float sideHeight = std::max(0.0F, std::min(run.Height, (openNow.Height - 50.0F) / 2.0F));
    s.Move(C::Open, openNow.Left, openNow.Top, static_cast<double>(std::max(0.0F, openNow.Width - 100.0F - side)),
           openNow.Height);
    s.Move(C::Prefixes, sideLeft, openNow.Top, static_cast<double>(side), sideHeight);
    s.Move(C::About, sideLeft, openNow.Top + openNow.Height - sideHeight, static_cast<double>(side), sideHeight);
}

}  // namespace

void ArrangeControls(ILayoutSurface& s, std::int32_t& busy) {
    if (busy != 0) return;
    busy = 1;
    Guarded(
        [&] {
            const UpperPlaces upper = ArrangeUpper(s);
            ArrangeLower(s, upper);
            ArrangeSideButtons(s, upper.Run);
        },
        [](const ErrRecord&) {});
    busy = 0;
}

}  // namespace morvane
