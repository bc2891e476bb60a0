#pragma once
// The status line right of Cancel: one line of text in a fixed width. A text wider than the
// line loses the middle of its paths first (FitStatusText), so that the outcome and the counts
// stay; the whole text stays in the tool tip.

#include <QLabel>
#include <QString>
#include <QStringList>

#include "ui/StatusText.h"

namespace morvane {

class CStatusLabel final : public QLabel {
public:
    explicit CStatusLabel(QWidget* parent = nullptr);

    void SetFullText(const QString& text);
    // What may give way in the next text (its paths, then the text for its short form).
    void SetFit(StatusFit fit) { mFit = std::move(fit); }
    [[nodiscard]] const QString& FullText() const noexcept { return mFullText; }

    // Any width will do: the text is shortened to fit, never widened past its place.
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Elide();

    QString mFullText;
    StatusFit mFit;
};

}  // namespace morvane
