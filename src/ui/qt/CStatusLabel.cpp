#include "ui/qt/CStatusLabel.h"

#include <QFontMetrics>
#include <QResizeEvent>

#include <algorithm>

#include "ui/StatusText.h"

namespace morvane {

CStatusLabel::CStatusLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

void CStatusLabel::SetFullText(const QString& text) {
    mFullText = text;
    setToolTip(text);
    Elide();
}

QSize CStatusLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void CStatusLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    Elide();
}

void CStatusLabel::Elide() {
    // indent() is -1 unless set: then the label indents nothing for a frameless plain text.
    const int width = contentsRect().width() - 2 * margin() - 2 * std::max(0, indent());
    const QFontMetrics metrics = fontMetrics();
    const Text fitted = FitStatusText(
        mFullText.toStdU16String(), mFit,
        [&metrics](const Text& text) { return metrics.horizontalAdvance(QString::fromStdU16String(text)); },
        width > 0 ? width : 0);
    setText(QString::fromStdU16String(fitted));
}

}  // namespace morvane
