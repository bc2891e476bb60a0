#include "ui/qt/CInfoListView.h"

#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>

#include <algorithm>

namespace morvane {

CLinesScrollBar::CLinesScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {}

CLinesScrollBar::Look CLinesScrollBar::CurrentLook() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
            option.sliderPosition == option.minimum, option.sliderPosition == option.maximum};
}

void CLinesScrollBar::sliderChange(SliderChange change) {
    // A new range that leaves the painted look as it is needs no repaint; a change of value or
    // steps, or a look not painted yet, repaints as usual.
    if (change == SliderRangeChange && mHasPainted && CurrentLook() == mPainted) return;
    QScrollBar::sliderChange(change);
}

void CLinesScrollBar::paintEvent(QPaintEvent* event) {
    QScrollBar::paintEvent(event);
    mPainted = CurrentLook();
    mHasPainted = true;
    ++mPaints;
}

CInfoListView::CInfoListView(QWidget* parent) : QAbstractScrollArea(parent) {
    setVerticalScrollBar(new CLinesScrollBar(Qt::Vertical, this));
    setHorizontalScrollBar(new CLinesScrollBar(Qt::Horizontal, this));
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(1);
    MeasureFont();
    horizontalScrollBar()->setSingleStep(std::max(1, QFontMetrics(font()).averageCharWidth()));
}

void CInfoListView::AppendLines(const InfoLines& lines) {
    if (lines.Empty()) return;
    const int first = Count();
    mLines.Append(lines);
    OnRowsInserted(first, Count() - 1);
}

void CInfoListView::TakeLines(InfoLines& lines) {
    if (lines.Empty()) return;
    const int first = Count();
    mLines.Take(lines);
    OnRowsInserted(first, Count() - 1);
}

QString CInfoListView::LineText(int row) const {
    const TextView line = mLines[static_cast<std::size_t>(row)];
    return QString::fromRawData(reinterpret_cast<const QChar*>(line.data()), static_cast<qsizetype>(line.size()));
}

const QStaticText& CInfoListView::LaidOut(int row) {
    const auto slot = static_cast<std::size_t>(row - mLaidOutTop);
    if (slot >= mLaidOut.size()) mLaidOut.resize(slot + 1);
    QStaticText& text = mLaidOut[slot];
    if (text.text().isEmpty() && !mLines[static_cast<std::size_t>(row)].empty()) {
        text.setTextFormat(Qt::PlainText);
        text.setText(LineText(row));  // the store's characters stay where they are
    }
    return text;
}

void CInfoListView::ForgetLayouts() {
    mLaidOut.clear();
    mLaidOutTop = -1;
}

void CInfoListView::MeasureFont() {
    const QFontMetrics metrics(font());
    mRowHeight = std::max(1, metrics.lineSpacing());
    mWidestCharacter = std::max(1, metrics.maxWidth());
    mAsciiPitch = QFontInfo(font()).fixedPitch() ? metrics.horizontalAdvance(QLatin1Char('M')) : 0;
}

bool CInfoListView::NeedsHorizontalBar(int width, int rowsShown) const {
    // The vertical bar, when the lines do not fit, takes its width from the lines' room.
    const bool vertical = Count() > rowsShown;
    const int room = width - 2 * frameWidth() - (vertical ? verticalScrollBar()->sizeHint().width() : 0);
    return mWidestLine > room;
}

// Rounds the asked height down to whole rows plus the frame and, if needed, the horizontal bar.
// With 16-pixel rows, a 1-pixel frame and no bar, 100 leaves room for 98 / 16 = 6 rows and gives 6
// * 16 + 2 = 98. The outer min keeps the result within the asked height when even the frame and
// bar do not fit.
int CInfoListView::WholeLinesHeight(int askedHeight, int width) const {
    const int rowHeight = RowHeight();
    const auto rowsIn = [rowHeight](int room) { return std::max(0, room / rowHeight); };
    int chrome = 2 * frameWidth();
    if (NeedsHorizontalBar(width, rowsIn(askedHeight - chrome))) chrome += horizontalScrollBar()->sizeHint().height();
    return std::min(askedHeight, rowsIn(askedHeight - chrome) * rowHeight + chrome);
}

// Counts whole rows only, but at least one, so that the page keys still move in a viewport lower
// than a row.
int CInfoListView::VisibleRows() const { return std::max(1, viewport()->height() / RowHeight()); }

int CInfoListView::TopRow() const { return verticalScrollBar()->value(); }

int CInfoListView::LeftColumn() const { return horizontalScrollBar()->value(); }

void CInfoListView::WidenFor(int first, int last) {
    // A line cannot be wider than its characters at the widest character: shorter lines are
    // skipped without measuring them. In a fixed-pitch font a line of plain ASCII is as wide as
    // its length in characters; only other lines are laid out.
    for (int row = std::max(0, first); row <= last; ++row) {
        const TextView line = mLines[static_cast<std::size_t>(row)];
        const auto length = static_cast<qint64>(line.size());
        if (length * mWidestCharacter + 4 <= mWidestLine) continue;
        const bool ascii =
            mAsciiPitch > 0 && std::all_of(line.begin(), line.end(), [](char16_t c) { return c >= 0x20 && c < 0x7F; });
        const qint64 width = ascii ? length * mAsciiPitch : QFontMetrics(font()).horizontalAdvance(LineText(row));
        mWidestLine = static_cast<int>(std::min<qint64>(std::max<qint64>(mWidestLine, width + 4), 1 << 24));
    }
}

void CInfoListView::UpdateScrollRange() {
    const int rows = Count();
    const int page = VisibleRows();
    verticalScrollBar()->setPageStep(page);
    verticalScrollBar()->setRange(0, std::max(0, rows - page));
    horizontalScrollBar()->setPageStep(std::max(1, viewport()->width()));
    horizontalScrollBar()->setRange(0, std::max(0, mWidestLine - viewport()->width()));
}

void CInfoListView::OnRowsInserted(int first, int last) {
    const bool barBefore = NeedsHorizontalBar(width(), VisibleRows());
    WidenFor(first, last);
    UpdateScrollRange();
    if (NeedsHorizontalBar(width(), VisibleRows()) != barBefore) emit WholeLinesChanged();
    const int top = TopRow();
    if (last >= top && first <= top + VisibleRows()) RepaintLines();
}

void CInfoListView::RepaintLines() {
    if (mRepaintDue) return;
    const qint64 since = mLastPaint.isValid() ? mLastPaint.elapsed() : kFrameMs;
    if (since >= kFrameMs) {
        viewport()->update();
        return;
    }
    mRepaintDue = true;
    QTimer::singleShot(static_cast<int>(kFrameMs - since), this, [this] {
        mRepaintDue = false;
        viewport()->update();
    });
}

void CInfoListView::SetCurrentRow(int row) {
    const int rows = Count();
    if (rows == 0) return;
    row = std::clamp(row, 0, rows - 1);
    mCurrentRow = row;
    const int top = TopRow();
    if (row < top) {
        verticalScrollBar()->setValue(row);
    } else if (row >= top + VisibleRows()) {
        verticalScrollBar()->setValue(row - VisibleRows() + 1);
    }
    viewport()->update();
}

void CInfoListView::paintEvent(QPaintEvent*) {
    mLastPaint.start();
    QPainter painter(viewport());
    painter.setFont(font());
    const int rowHeight = RowHeight();
    const int rows = Count();
    const int top = TopRow();
    const int width = viewport()->width();
    const int left = LeftColumn();
    if (top != mLaidOutTop) {
        ForgetLayouts();
        mLaidOutTop = top;
    }
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    for (int row = top, y = 0; row < rows && y < viewport()->height(); ++row, y += rowHeight) {
        QColor text = palette().color(group, QPalette::Text);
        if (row == mCurrentRow) {
            painter.fillRect(QRect(0, y, width, rowHeight), palette().color(group, QPalette::Highlight));
            text = palette().color(group, QPalette::HighlightedText);
        }
        painter.setPen(text);
        painter.drawStaticText(2 - left, y, LaidOut(row));
    }
}

void CInfoListView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollRange();
}

void CInfoListView::mousePressEvent(QMouseEvent* event) {
    const int row = TopRow() + static_cast<int>(event->position().y()) / RowHeight();
    if (row < Count()) SetCurrentRow(row);
}

void CInfoListView::keyPressEvent(QKeyEvent* event) {
    const int page = VisibleRows();
    switch (event->key()) {
    case Qt::Key_Up: SetCurrentRow(mCurrentRow - 1); break;
    case Qt::Key_Down: SetCurrentRow(mCurrentRow + 1); break;
    case Qt::Key_PageUp: SetCurrentRow(mCurrentRow - page); break;
    case Qt::Key_PageDown: SetCurrentRow(mCurrentRow + page); break;
    case Qt::Key_Home: SetCurrentRow(0); break;
    case Qt::Key_End: SetCurrentRow(Count() - 1); break;
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
    event->accept();
}

void CInfoListView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        MeasureFont();
        ForgetLayouts();
        mWidestLine = 0;
        WidenFor(0, Count() - 1);
        horizontalScrollBar()->setSingleStep(std::max(1, QFontMetrics(font()).averageCharWidth()));
        UpdateScrollRange();
        viewport()->update();
    }
}

}  // namespace morvane
