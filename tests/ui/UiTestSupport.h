#pragma once
// What the window's tests share: a registry of test classes for the one test program, and
// answering the next modal dialog from a timer.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "ui/ArrangeControls.h"

class QWidget;

namespace morvane {
// How a rectangle in twips shows in a failed comparison.
char* toString(const TwipsRect& r);
}  // namespace morvane

namespace morvane::uitest {

// Test classes register themselves; the test program runs the one named on its command line.
using SuiteFactory = std::function<std::unique_ptr<QObject>()>;
struct SuiteEntry {
    QString Name;
    SuiteFactory Make;
};
std::vector<SuiteEntry>& Suites();
struct SuiteRegistrar {
    SuiteRegistrar(const QString& name, SuiteFactory make);
};
#define MORVANE_UI_SUITE(Class)                                      \
    static const ::morvane::uitest::SuiteRegistrar Class##Registrar( \
        QStringLiteral(#Class), [] { return std::unique_ptr<QObject>(new Class); })

// Waits (from a timer) for a modal dialog to come up, then runs answer with it. The dialog must
// appear within timeoutMs; otherwise the waiting stops and Answered() stays false.
class ModalAnswer : public QObject {
public:
    explicit ModalAnswer(std::function<void(QWidget*)> answer, int timeoutMs = 10000);
    [[nodiscard]] bool Answered() const { return mAnswered; }
    [[nodiscard]] int Count() const { return mCount; }
    // Keeps answering every dialog that comes up (until destroyed), instead of only the first.
    void Repeat() { mRepeat = true; }

private:
    void Poll();
    std::function<void(QWidget*)> mAnswer;
    int mTimeoutMs;
    int mWaitedMs = 0;
    bool mAnswered = false;
    bool mRepeat = false;
    int mCount = 0;
    QWidget* mLast = nullptr;
};

}  // namespace morvane::uitest
