/*
 * Holds the suite registry, which fills before main starts, and the polling that lets a test
 * answer a dialog while the call that opened it still blocks.
 */
#include "UiTestSupport.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace morvane {
char* toString(const TwipsRect& r) {
    return qstrdup(QStringLiteral("{%1, %2, %3 x %4}").arg(r.Left).arg(r.Top).arg(r.Width).arg(r.Height).toUtf8());
}
}  // namespace morvane

namespace morvane::uitest {

std::vector<SuiteEntry>& Suites() {
    // Built on first call, so registrars in other files can add to it during static initialization
    // in whatever order they run.
    static std::vector<SuiteEntry> suites;
    return suites;
}

SuiteRegistrar::SuiteRegistrar(const QString& name, SuiteFactory make) {
    Suites().push_back(SuiteEntry{name, std::move(make)});
}

ModalAnswer::ModalAnswer(std::function<void(QWidget*)> answer, int timeoutMs)
    : mAnswer(std::move(answer)), mTimeoutMs(timeoutMs) {
    QTimer::singleShot(10, this, [this] { Poll(); });
}

void ModalAnswer::Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    // mLast keeps a dialog that is still up from being answered again at the next poll.
    if (modal && modal->isVisible() && modal != mLast) {
        mLast = modal;
        mAnswered = true;
        ++mCount;
        mAnswer(modal);
        if (!mRepeat) return;
        // With Repeat, the timeout counts from the last answer.
        mWaitedMs = 0;
    }
    if (mWaitedMs >= mTimeoutMs) return;
    mWaitedMs += 10;
    QTimer::singleShot(10, this, [this] { Poll(); });
}

}  // namespace morvane::uitest
