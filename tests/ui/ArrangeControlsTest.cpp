// The layout routine on a plain record of sizes (controls that take every size asked for, or a
// list that keeps whole lines), and the twips conversions.
#include <QTest>

#include <array>
#include <cmath>
#include <functional>

#include "UiTestSupport.h"
#include "text/Err.h"
#include "ui/ArrangeControls.h"
#include "ui/Twips.h"

namespace morvane {
namespace {

using C = LayoutControl;

// A window whose border is 0 and whose controls take the sizes asked for, unless the list is
// told to keep whole lines of a given height. Hooks let a test re-enter or fail a step.
class FakeSurface final : public ILayoutSurface {
public:
    FakeSurface() {
        Set(C::Frame, {120, 120, 10695, 1815});
        Set(C::Dir, {120, 240, 1815, 1440});
        Set(C::TxtDb, {2160, 240, 8415, 375});
        Set(C::Open, {2160, 840, 8415, 855});
        Set(C::Info, {120, 2280, 10695, 5730});
        Set(C::Run, {120, 8160, 1215, 375});
        Set(C::Cancel, {1440, 8160, 1215, 375});
    }
    float OuterWidth() override { return W; }
    float OuterHeight() override { return H; }
    void SetOuterWidth(float width) override {
        W = width;
        ++OuterSets;
        if (OnOuterChange) OnOuterChange();
    }
    void SetOuterHeight(float height) override {
        H = height;
        ++OuterSets;
        if (OnOuterChange) OnOuterChange();
    }
    float ClientWidth() override { return W; }
    float ClientHeight() override { return H; }
    TwipsRect Rect(LayoutControl c) override { return Rects[static_cast<std::size_t>(c)]; }
    void Move(LayoutControl c, float left, float top) override {
        Step();
        auto& r = Rects[static_cast<std::size_t>(c)];
        r.Left = left;
        r.Top = top;
    }
    void Move(LayoutControl c, float left, float top, double width, float height) override {
        Step();
        if (c == C::Info && LineHeight > 0) height = std::floor(height / LineHeight) * LineHeight;
        Rects[static_cast<std::size_t>(c)] = TwipsRect{left, top, static_cast<float>(width), height};
    }
    void Set(LayoutControl c, TwipsRect r) { Rects[static_cast<std::size_t>(c)] = r; }
    [[nodiscard]] TwipsRect operator[](LayoutControl c) const { return Rects[static_cast<std::size_t>(c)]; }

    float W = 10995;
    float H = 8625;
    float LineHeight = 0;  // 0: the list takes any height
    int FailAtMove = 0;    // the n-th move fails (0: none)
    int Moves = 0;
    int OuterSets = 0;
    std::function<void()> OnOuterChange;
    std::array<TwipsRect, 7> Rects{};

private:
    void Step() {
        if (++Moves == FailAtMove) Raise(380, u"FakeSurface.Move", u"Invalid property value");
    }
};

}  // namespace

class ArrangeControlsTest : public QObject {
    Q_OBJECT
private slots:
    // The first pass with the designed sizes, a client area of 10995 x 8625 and controls that
    // take every size asked for.
    void workedFirstPass() {
        FakeSurface s;
        std::int32_t busy = 0;
        ArrangeControls(s, busy);
        QCOMPARE(busy, 0);
        QCOMPARE(s.W, 10995.0F);
        QCOMPARE(s.H, 8625.0F);
        QCOMPARE(s[C::Run], (TwipsRect{50, 8200, 1215, 375}));
        QCOMPARE(s[C::Cancel], (TwipsRect{1365, 8200, 1215, 375}));
        QCOMPARE(s[C::Frame], (TwipsRect{50, 50, 10895, 1805}));
        QCOMPARE(s[C::Dir], (TwipsRect{100, 200, 4358, 1605}));
        QCOMPARE(s[C::TxtDb], (TwipsRect{4558, 200, 6237, 375}));
        QCOMPARE(s[C::Open], (TwipsRect{4558, 775, 6237, 930}));
        QCOMPARE(s[C::Info], (TwipsRect{50, 1955, 10895, 6145}));
    }

    // The Open button's height after a pass (930) does not feed the next pass: the frame keeps
    // its height and nothing moves when the window keeps its size.
    void repeatedPassesAreStable() {
        FakeSurface s;
        std::int32_t busy = 0;
        ArrangeControls(s, busy);
        const auto first = s.Rects;
        for (int pass = 0; pass < 3; ++pass) ArrangeControls(s, busy);
        QCOMPARE(s.Rects, first);
        QCOMPARE(s.H, 8625.0F);
    }

    void smallWindowGrowsToTheMinimum_data() {
        QTest::addColumn<float>("width");
        QTest::addColumn<float>("height");
        QTest::addColumn<float>("expectedWidth");
        QTest::addColumn<float>("expectedHeight");
        QTest::newRow("both too small") << 1000.0F << 1000.0F << 6175.0F << 4840.0F;
        QTest::newRow("too narrow only") << 6174.0F << 9000.0F << 6175.0F << 9000.0F;
        QTest::newRow("too low only") << 8000.0F << 4839.0F << 8000.0F << 4840.0F;
        QTest::newRow("exactly the minimum") << 6175.0F << 4840.0F << 6175.0F << 4840.0F;
    }
    void smallWindowGrowsToTheMinimum() {
        QFETCH(float, width);
        QFETCH(float, height);
        QFETCH(float, expectedWidth);
        QFETCH(float, expectedHeight);
        FakeSurface s;
        s.W = width;
        s.H = height;
        std::int32_t busy = 0;
        ArrangeControls(s, busy);
        QCOMPARE(s.W, expectedWidth);
        QCOMPARE(s.H, expectedHeight);
        // The buttons sit 50 above the bottom, the list ends 100 above them.
        QCOMPARE(s[C::Run].Top, expectedHeight - 375 - 50);
        QCOMPARE(s[C::Info].Top + s[C::Info].Height, s[C::Run].Top - 100);
    }

    // A list that keeps whole lines shortens itself by d; the window and the buttons follow, so
    // the gaps stay 100 and 50. At the minimum height the window ends -d below the minimum.
    void listOfWholeLinesShortensTheWindow() {
        FakeSurface s;
        s.LineHeight = 195;  // 6145 = 31 x 195 + 100: d = -100
        std::int32_t busy = 0;
        ArrangeControls(s, busy);
        QCOMPARE(s[C::Info].Height, 6045.0F);
        QCOMPARE(s.H, 8525.0F);
        QCOMPARE(s[C::Run].Top, 8100.0F);
        QCOMPARE(s[C::Cancel].Top, 8100.0F);
        QCOMPARE(s[C::Info].Top + s[C::Info].Height + 100, s[C::Run].Top);

        FakeSurface low;
        low.LineHeight = 200;
        low.W = 1000;
        low.H = 1000;
        ArrangeControls(low, busy);
        const float asked = (4840.0F - 425.0F) - (50.0F + 200.0F + 1805.0F);  // 2360
        const float d = std::floor(asked / 200.0F) * 200.0F - asked;          // -160
        QCOMPARE(low.H, 4840.0F + d);
        ArrangeControls(low, busy);  // every later pass does the same
        QCOMPARE(low.H, 4840.0F + d);
    }

    // The resize that the routine's own size change raises does not start a second layout.
    void nestedCallReturnsAtOnce() {
        FakeSurface s;
        s.W = 100;
        s.H = 100;
        std::int32_t busy = 0;
        int nested = 0;
        int movesAtNestedCall = -1;
        s.OnOuterChange = [&] {
            ++nested;
            QCOMPARE(busy, 1);
            movesAtNestedCall = s.Moves;
            ArrangeControls(s, busy);
            QCOMPARE(busy, 1);
            QCOMPARE(s.Moves, movesAtNestedCall);
        };
        ArrangeControls(s, busy);
        QCOMPARE(nested, 3);  // width, height, and the height correction of the last steps
        QCOMPARE(busy, 0);
        QCOMPARE(s[C::Frame].Width, 6175.0F - 100.0F);
    }

    // A failing step ends the routine and clears the flag; the next call lays out in full.
    void failureEndsThePassAndTheNextOneWorks() {
        FakeSurface s;
        s.FailAtMove = 4;  // the move of the directory list
        std::int32_t busy = 0;
        ArrangeControls(s, busy);
        QCOMPARE(busy, 0);
        QCOMPARE(s[C::Frame], (TwipsRect{50, 50, 10895, 1805}));
        QCOMPARE(s[C::Dir], (TwipsRect{120, 240, 1815, 1440}));  // as designed: not reached

        ArrangeControls(s, busy);
        QCOMPARE(s[C::Dir], (TwipsRect{100, 200, 4358, 1605}));
        QCOMPARE(s[C::Info], (TwipsRect{50, 1955, 10895, 6145}));
    }

    void busyFlagSetSkipsTheCall() {
        FakeSurface s;
        std::int32_t busy = 1;
        ArrangeControls(s, busy);
        QCOMPARE(busy, 1);
        QCOMPARE(s.Moves, 0);
    }

    void twipsToPixels_data() {
        QTest::addColumn<double>("twips");
        QTest::addColumn<double>("dpi");
        QTest::addColumn<int>("pixels");
        QTest::newRow("15 to the pixel at 96 dpi") << 855.0 << 96.0 << 57;
        QTest::newRow("fraction below a half rounds down") << 4358.0 << 96.0 << 291;  // 290.53
        QTest::newRow("a half rounds up") << 7.5 << 96.0 << 1;
        QTest::newRow("10 to the pixel at 144 dpi") << 855.0 << 144.0 << 86;  // 85.5
        QTest::newRow("one inch") << 1440.0 << 120.0 << 120;
        QTest::newRow("zero") << 0.0 << 96.0 << 0;
    }
    void twipsToPixels() {
        QFETCH(double, twips);
        QFETCH(double, dpi);
        QFETCH(int, pixels);
        QCOMPARE(TwipsToPixels(twips, dpi), pixels);
    }

    void pixelsToTwips() {
        QCOMPARE(PixelsToTwips(57, 96), 855.0F);
        QCOMPARE(PixelsToTwips(86, 144), 860.0F);
    }
};

}  // namespace morvane

using morvane::ArrangeControlsTest;
MORVANE_UI_SUITE(ArrangeControlsTest);
#include "ArrangeControlsTest.moc"
