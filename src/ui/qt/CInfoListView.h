#pragma once
// The message list: a single column of lines in a fixed-pitch font, every line the same height,
// that shows whole lines only (given a height, it takes the largest height holding a whole
// number of lines). A line wider than the list can be read with the horizontal scroll bar, which
// shows only then. It keeps its lines in one store (InfoLines) and lays out and paints only the
// lines in view, each laid out once while it stays in view, so appending to a list of hundreds
// of thousands of lines costs as much as copying the characters appended.

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QRect>
#include <QScrollBar>
#include <QStaticText>

#include <vector>

#include "ui/InfoLines.h"

namespace morvane {

// A scroll bar that repaints only when its look changes. During a run the list grows by
// thousands of lines a frame, and each new maximum would repaint the bar although its slider,
// long since at its least length and at the top, stays where it is.
class CLinesScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit CLinesScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

    // Paints so far; for tests.
    [[nodiscard]] int Paints() const { return mPaints; }

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // What of the bar's look depends on its range: where its slider lies, and whether it stands
    // at either end (a style may grey the arrow there).
    struct Look {
        QRect Slider;
        bool AtMinimum = false;
        bool AtMaximum = false;
        bool operator==(const Look&) const = default;
    };
    [[nodiscard]] Look CurrentLook() const;

    Look mPainted;
    bool mHasPainted = false;
    int mPaints = 0;
};

class CInfoListView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit CInfoListView(QWidget* parent = nullptr);

    [[nodiscard]] const InfoLines& Lines() const { return mLines; }
    [[nodiscard]] int Count() const { return static_cast<int>(mLines.Count()); }
    // Appends the lines at the end, in order, as one block; no selection, no scrolling.
    void AppendLines(const InfoLines& lines);
    // The same, taking over the store's fuller blocks (InfoLines::Take); lines is left empty.
    void TakeLines(InfoLines& lines);
    // The height of one line in pixels.
    [[nodiscard]] int RowHeight() const { return mRowHeight; }
    // The height this list takes when asked for the given height at the given width (pixels;
    // without a width, the present one): the frame, the horizontal scroll bar when the lines
    // need it at that width, and as many whole lines as fit between.
    [[nodiscard]] int WholeLinesHeight(int askedHeight) const { return WholeLinesHeight(askedHeight, width()); }
    [[nodiscard]] int WholeLinesHeight(int askedHeight, int width) const;

signals:
    // The horizontal scroll bar comes or goes with the lines appended: the height that holds
    // whole lines has changed.
    void WholeLinesChanged();

public:
    // The selected line (-1: none) and the first line in view.
    [[nodiscard]] int CurrentRow() const { return mCurrentRow; }
    [[nodiscard]] int TopRow() const;
    // The widest line in pixels, and the first pixel column in view.
    [[nodiscard]] int WidestLine() const { return mWidestLine; }
    [[nodiscard]] int LeftColumn() const;
    void SetCurrentRow(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void OnRowsInserted(int first, int last);
    void UpdateScrollRange();
    // The line as the toolkit's text, without a copy.
    [[nodiscard]] QString LineText(int row) const;
    // The laid-out text of a line in view (laid out at its first paint there).
    [[nodiscard]] const QStaticText& LaidOut(int row);
    void ForgetLayouts();
    [[nodiscard]] int VisibleRows() const;
    void WidenFor(int first, int last);

    // Repaints the lines at most once a frame: lines that arrive within a frame of the last
    // paint are shown by one repaint at the frame's end.
    void RepaintLines();
    static constexpr qint64 kFrameMs = 16;
    QElapsedTimer mLastPaint;
    bool mRepaintDue = false;

    // Whether the horizontal scroll bar is needed at the given width (pixels).
    [[nodiscard]] bool NeedsHorizontalBar(int width, int rowsShown) const;

    // The font's measures, taken once per font: the line height, the widest character, and in
    // a fixed-pitch font the width of every plain ASCII character (0 in a proportional font).
    void MeasureFont();

    // The width in pixels of the widest line so far.
    int mWidestLine = 0;
    int mRowHeight = 1;
    int mWidestCharacter = 1;
    int mAsciiPitch = 0;

    InfoLines mLines;
    int mCurrentRow = -1;
    // The layouts of the lines in view, from the line mLaidOutTop on.
    std::vector<QStaticText> mLaidOut;
    int mLaidOutTop = -1;
};

}  // namespace morvane
