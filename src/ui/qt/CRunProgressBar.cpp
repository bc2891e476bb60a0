#include "ui/qt/CRunProgressBar.h"

#include <QBrush>
#include <QImage>
#include <QPainter>
#include <QStyleOptionProgressBar>

namespace morvane {

CRunProgressBar::CRunProgressBar(QWidget* parent) : QProgressBar(parent) {}

CRunProgressBar::GrooveKey CRunProgressBar::KeyOf(const QStyleOptionProgressBar& option) const {
    return {size(), devicePixelRatio(), option.palette.cacheKey(), option.state, option.direction, option.textVisible,
            style()};
}

void CRunProgressBar::DrawGroove(QPainter& painter, const QStyleOptionProgressBar& option) const {
    QStyleOptionProgressBar part = option;
    part.rect = style()->subElementRect(QStyle::SE_ProgressBarGroove, &option, this);
    style()->drawControl(QStyle::CE_ProgressBarGroove, &part, &painter, this);
}

void CRunProgressBar::DrawAboveGroove(QPainter& painter, const QStyleOptionProgressBar& option) const {
    QStyleOptionProgressBar part = option;
    part.rect = style()->subElementRect(QStyle::SE_ProgressBarContents, &option, this);
    style()->drawControl(QStyle::CE_ProgressBarContents, &part, &painter, this);
    if (option.textVisible) {
        part.rect = style()->subElementRect(QStyle::SE_ProgressBarLabel, &option, this);
        style()->drawControl(QStyle::CE_ProgressBarLabel, &part, &painter, this);
    }
}

std::optional<QColor> CRunProgressBar::PlainBackground() const {
    // The bar paints no background of its own: what shows through is the window's, a plain
    // colour under the usual styles.
    const QWidget* top = window();
    const QBrush& own = palette().brush(backgroundRole());
    const QBrush& under = top->palette().brush(top->backgroundRole());
    if (autoFillBackground() || own.style() != Qt::SolidPattern || under.style() != Qt::SolidPattern ||
        own.color() != under.color() || own.color().alpha() != 255) {
        return std::nullopt;
    }
    return own.color();
}

bool CRunProgressBar::GrooveFor(const QStyleOptionProgressBar& option) {
    const GrooveKey key = KeyOf(option);
    if (mHasKey && key == mKey) return mLayered;
    mKey = key;
    mHasKey = true;
    mLayered = false;
    mGroove = QPixmap();
    const std::optional<QColor> background = PlainBackground();
    if (!background) return false;
    ++mGroovesDrawn;
    // The groove over the background it is painted on, so that the picture holds the very
    // pixels the style paints there (a translucent groove kept apart and laid over the
    // background later would round differently at its edges).
    const qreal ratio = devicePixelRatio();
    const QSize pixels = size() * ratio;
    QPixmap groove(pixels);
    groove.setDevicePixelRatio(ratio);
    groove.fill(*background);
    {
        QPainter painter(&groove);
        DrawGroove(painter, option);
    }
    // The bar painted by the style at once and in layers: the same pixels, or the style's own
    // painting for as long as this groove stays.
    QImage whole(pixels, QImage::Format_ARGB32_Premultiplied);
    whole.setDevicePixelRatio(ratio);
    whole.fill(*background);
    QImage layered = whole.copy();
    {
        QPainter painter(&whole);
        style()->drawControl(QStyle::CE_ProgressBar, &option, &painter, this);
    }
    {
        QPainter painter(&layered);
        painter.drawPixmap(0, 0, groove);
        DrawAboveGroove(painter, option);
    }
    mLayered = whole == layered;
    if (mLayered) mGroove = std::move(groove);
    return mLayered;
}

void CRunProgressBar::paintEvent(QPaintEvent* event) {
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    mPaintedInLayers = GrooveFor(option);
    if (!mPaintedInLayers) {
        QProgressBar::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, mGroove);
    DrawAboveGroove(painter, option);
}

}  // namespace morvane
