#pragma once
// The run's progress bar: a QProgressBar that paints its groove from a picture kept while the
// bar's size, palette, state and style stay, and only the chunk and the text anew. A run moves
// the bar several times a second; the groove of the usual styles is drawn with translucent
// lines, which Qt's raster engine fills pixel by pixel and hands in parts to its thread pool,
// waiting for the pool's threads at every line: on a loaded machine each such wait is a wait for
// a free processor. The chunk and the text do not go that way.
//
// Painting in layers gives the bar's pixels only where the style composes the bar the usual
// way (groove, then contents, then label) and the window behind it is of a plain colour: for
// each new groove the bar compares both ways once and keeps to the style's own painting when
// they differ.

#include <QColor>
#include <QPixmap>
#include <QProgressBar>
#include <QSize>
#include <QStyle>

#include <optional>

class QStyleOptionProgressBar;

namespace morvane {

class CRunProgressBar final : public QProgressBar {
    Q_OBJECT
public:
    explicit CRunProgressBar(QWidget* parent = nullptr);

    // Whether the latest paint drew the groove from the kept picture; for tests.
    [[nodiscard]] bool PaintedInLayers() const noexcept { return mPaintedInLayers; }
    // How many grooves were drawn so far (each new size, palette, state or style draws one).
    [[nodiscard]] int GroovesDrawn() const noexcept { return mGroovesDrawn; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // What the groove's picture depends on.
    struct GrooveKey {
        QSize Size;
        qreal PixelRatio = 0;
        qint64 Palette = 0;
        QStyle::State State;
        Qt::LayoutDirection Direction = Qt::LeftToRight;
        bool TextVisible = false;
        const QStyle* Style = nullptr;
        bool operator==(const GrooveKey&) const = default;
    };
    [[nodiscard]] GrooveKey KeyOf(const QStyleOptionProgressBar& option) const;
    // The groove's picture for the option, drawn and checked when its key is new; false when the
    // style's bar cannot be painted in layers.
    bool GrooveFor(const QStyleOptionProgressBar& option);
    // The colour behind the bar when it is a plain one (the window's, seen through).
    [[nodiscard]] std::optional<QColor> PlainBackground() const;
    void DrawGroove(QPainter& painter, const QStyleOptionProgressBar& option) const;
    void DrawAboveGroove(QPainter& painter, const QStyleOptionProgressBar& option) const;

    GrooveKey mKey;
    bool mHasKey = false;
    bool mLayered = false;
    QPixmap mGroove;
    bool mPaintedInLayers = false;
    int mGroovesDrawn = 0;
};

}  // namespace morvane
