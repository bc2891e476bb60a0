// ui_screenshots DATABASE OUTDIR: shows the real window on the display in DISPLAY, runs it on
// the database and takes two pictures of the screen: OUTDIR/qt-running.png once a third of the
// tables are done (the progress bar), then Cancel, and OUTDIR/qt-cancelled.png after the run has
// returned (the status line), then qt-prefixes.png (the prefixes dialog), qt-about.png (the
// About box) and qt-narrow.png (the window at its least width, the status line shortened). Not a
// test: for looking at the window.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <cstdio>

#include "diagnostics/CDebug.h"
#include "diagnostics/modDbgTraceIf.h"
#include "diagnostics/modToolDbg.h"
#include "ui/qt/CDirList.h"
#include "ui/qt/frmMorvaneQt.h"
#include "ui/qt/modMain.h"

using namespace morvane;

namespace {

bool Shoot(QWidget& window, const QString& file) {
    QApplication::processEvents();
    const QRect frame = window.frameGeometry();
    // A dialog just shown may not be on the screen yet: it draws itself.
    const QPixmap shot = window.isWindow() && qobject_cast<QDialog*>(&window) != nullptr
                             ? window.grab()
                             : window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    const bool saved = shot.save(file);
    std::printf("%s %s (%dx%d)\n", saved ? "wrote" : "could not write", qPrintable(file), shot.width(), shot.height());
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: ui_screenshots DATABASE OUTDIR\n");
        return 2;
    }
    const QString database = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const QString outDir = QString::fromLocal8Bit(argv[2]);
    const QString target = QDir::temp().filePath(QStringLiteral("morvane-shots"));
    QDir().mkpath(target);
    InitLogs();
    const std::shared_ptr<IDebug> sink = CreateDefaultDebug();
    DbgInit(sink, u"ui_screenshots", false, false);

    MorvaneQtServices services;
    services.Engine = CreateSchemaEngine();
    services.ProgramDir = target;
    if (const auto debug = std::dynamic_pointer_cast<CDebug>(sink)) services.LogPath = debug->LogPath();
    frmMorvaneQt window(std::move(services));
    window.show();
    window.raise();

    // Open, answered with the database.
    QTimer::singleShot(300, &window, [&] {
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (!window.cdlDialog->isVisible()) return;
            window.cdlDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(database);
            static_cast<QDialog*>(window.cdlDialog)->accept();
        });
        answer.start(100);
        window.cmdOpen->click();
        answer.stop();

        bool shotRunning = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (shotRunning || window.prgRun->maximum() <= 0) return;
            if (window.prgRun->value() * 3 < window.prgRun->maximum()) return;
            shotRunning = true;
            Shoot(window, outDir + QStringLiteral("/qt-running.png"));
            window.cmdCancel->click();
        });
        watch.start(50);
        window.cmdRun->click();
        watch.stop();
        QTimer::singleShot(500, &window, [&] {
            Shoot(window, outDir + QStringLiteral("/qt-cancelled.png"));
            window.OnPrefixesDialog = [&](QDialog& dialog) {
                QApplication::processEvents();
                Shoot(dialog, outDir + QStringLiteral("/qt-prefixes.png"));
                dialog.reject();
            };
            window.cmdPrefixes->click();
            QTimer about;
            QObject::connect(&about, &QTimer::timeout, [&] {
                QWidget* box = QApplication::activeModalWidget();
                if (box == nullptr || box == &window) return;
                Shoot(*box, outDir + QStringLiteral("/qt-about.png"));
                box->close();
            });
            about.start(200);
            window.cmdAbout->click();
            about.stop();
            window.resize(100, window.height());
            QApplication::processEvents();
            QTimer::singleShot(300, &window, [&] {
                Shoot(window, outDir + QStringLiteral("/qt-narrow.png"));
                (void)window.Form().Form_QueryUnload();  // idle: nothing to wait for
                QApplication::quit();
            });
        });
    });
    return app.exec();
}
