#include "ui/qt/modMain.h"

#include <QFileInfo>
#include <QMessageBox>

#include <cstdlib>

#include "diagnostics/CDebug.h"
#include "diagnostics/modDbgTraceIf.h"
#include "diagnostics/modToolDbg.h"
#include "ui/qt/frmMorvaneQt.h"

#if defined(MORVANE_HAVE_JET) && __has_include("jet/JetSchemaEngine.h")
#include "jet/JetSchemaEngine.h"
#define MORVANE_USE_JET 1
#endif

namespace morvane {

std::shared_ptr<IDebug> mDebug;

namespace {

// Stands in when the program was built without a database reader: every open fails.
class CNoSchemaEngine final : public ISchemaEngine {
public:
    std::shared_ptr<IDatabase> OpenDatabase(const Text& path) override {
        Raise(errc::InvalidOperation, u"Morvane", u"This build has no database reader: " + path);
    }
};

}  // namespace

Text TracePrefixOf(const QString& programFile) {
    return QFileInfo(programFile).completeBaseName().toStdU16String();
}

std::shared_ptr<ISchemaEngine> CreateSchemaEngine() {
#ifdef MORVANE_USE_JET
    return std::make_shared<JetSchemaEngine>();
#else
    return std::make_shared<CNoSchemaEngine>();
#endif
}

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
    auto window = std::make_unique<frmMorvaneQt>(std::move(services));
    window->setModal(true);
    window->exec();
}

QString UnhandledFailureText(const ErrRecord& failure) {
    return QStringLiteral("Run-time error '%1':\n\n%2\n\nSource: %3")
        .arg(failure.Number)
        .arg(QString::fromStdU16String(failure.Description), QString::fromStdU16String(failure.Source));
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
