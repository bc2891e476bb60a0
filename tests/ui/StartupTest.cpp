// Start-up: Main sets up the listener registry and the trace object, shows the main window
// modally and returns once it has been closed.
#include <QApplication>
#include <QTest>

#include "UiTestSupport.h"
#include "diagnostics/modDbgTraceIf.h"
#include "diagnostics/modToolDbg.h"
#include "ui/qt/frmMorvaneQt.h"
#include "ui/qt/modMain.h"

namespace morvane {

// Runs the real Main and looks at the window from inside, because Main blocks while the window is
// up. A ModalAnswer timer, set before the call, copies the window's state into locals and closes
// it, which lets Main return. The locals are compared afterwards, and the trace object is dropped
// at the end so that later suites start without it.
class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void mainShowsTheWindowModallyAndReturnsWhenItCloses() {
        gLogs.reset();
        DbgReset();
        QString title;
        bool modal = false;
        bool tracing = false;
        uitest::ModalAnswer closer([&](QWidget* w) {
            auto* window = qobject_cast<frmMorvaneQt*>(w);
            QVERIFY(window);
            title = window->windowTitle();
            modal = window->isModal();
            // Read while Main is still running: the trace must be up before the window shows, with
            // gDbg and mDebug the same object.
            tracing = gLogs != nullptr && gDbg != nullptr && gDbg == mDebug;
            window->close();
        });
        Main();
        QVERIFY(closer.Answered());
        QCOMPARE(title, QStringLiteral("Morvane"));
        QVERIFY(modal);
        QVERIFY(tracing);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY(QApplication::topLevelWidgets().isEmpty() ||
                std::none_of(QApplication::topLevelWidgets().begin(), QApplication::topLevelWidgets().end(),
                             [](QWidget* w) { return qobject_cast<frmMorvaneQt*>(w) != nullptr; }));
        DbgReset();
        mDebug.reset();
    }
};

}  // namespace morvane

using morvane::StartupTest;
MORVANE_UI_SUITE(StartupTest);
#include "StartupTest.moc"
