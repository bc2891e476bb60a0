#pragma once
// The status line right of Cancel: one line of text in a fixed width. A text wider than the
// line is shortened in the middle (the start says what happened, the end names the last
// backup); the whole text stays in the tool tip.

#include <QLabel>
#include <QString>

namespace morvane {

class CStatusLabel final : public QLabel {
public:
    explicit CStatusLabel(QWidget* parent = nullptr);

    void SetFullText(const QString& text);
    [[nodiscard]] const QString& FullText() const noexcept { return mFullText; }

    // Any width will do: the text is shortened to fit, never widened past its place.
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Elide();

    QString mFullText;
};

}  // namespace morvane
