#include "ui/qt/modMain.h"

#include <QFileInfo>
#include <QMessageBox>

#include <cstdlib>

#include "diagnostics/CDebug.h"
#include "diagnostics/modDbgTraceIf.h"
#include "diagnostics/modToolDbg.h"
#include "ui/qt/frmMorvaneQt.h"

namespace morvane {

std::shared_ptr<IDebug> mDebug;

Text TracePrefixOf(const QString& programFile) { return QFileInfo(programFile).completeBaseName().toStdU16String(); }

void Main() {
    InitLogs();
    mDebug = std::make_shared<CDebug>();
    DbgInit(mDebug, TracePrefixOf(QCoreApplication::applicationFilePath()), false, true);
    // This build has no automation start mode: every start is a stand-alone start.
    ShowMainForm();
}

void ShowMainForm() {
    MorvaneQtServices services;
    services.Engine = CreateSchemaEngine();
    if (const auto sink = std::dynamic_pointer_cast<CDebug>(mDebug)) services.LogPath = sink->LogPath();
    auto window = std::make_unique<frmMorvaneQt>(std::move(services));
    window->setModal(true);
    window->exec();
}

QString UnhandledFailureText(const ErrRecord& failure) {
    return QString::fromStdU16String(morvane::UnhandledFailureText(failure, u"\n"));
}

void ShowUnhandledFailure(const ErrRecord& failure) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Morvane"), UnhandledFailureText(failure), QMessageBox::Ok);
    box.exec();
}

CMorvaneApplication::CMorvaneApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool CMorvaneApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        const ErrRecord failure = RecordOfCurrentException();
        ShowUnhandledFailure(failure);
        std::exit(EXIT_FAILURE);
    }
}

}  // namespace morvane
