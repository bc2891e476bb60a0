// The main window's handlers: load, resize, directory change, Open, Run, Cancel, the
// generator's events and its locked-file question, and closing.
#include "ui/frmMorvane.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "diagnostics/ILog.h"
#include "diagnostics/modDbgTraceIf.h"
#include "diagnostics/modToolDbg.h"
#include "text/modTool.h"
#include "ui/CDirList.h"
#include "ui/CInfoListModel.h"
#include "ui/CInfoListView.h"
#include "ui/modMain.h"

namespace morvane {

namespace {

Text ToText(const QString& text) { return text.toStdU16String(); }
QString ToQString(const Text& text) { return QString::fromStdU16String(text); }

void RegisterListener(const std::shared_ptr<ILog>& listener) {
    if (gDbg) {
        gDbg->LogRegister(listener);
    } else {
        LogAdd(listener);
    }
}

void UnregisterListener(const std::shared_ptr<ILog>& listener) {
    if (gDbg) {
        gDbg->LogUnregister(listener);
    } else {
        LogRemove(listener);
    }
}

}  // namespace

void frmMorvane::Form_Load() {
    mCancel = false;
    cmdRun->setEnabled(false);
    Arrange();
    const QString programDir =
        mServices.ProgramDir.isEmpty() ? QCoreApplication::applicationDirPath() : mServices.ProgramDir;
    mTargetDir = ToText(InitialTargetDir(programDir));
    Dir->SetPath(ToQString(mTargetDir));
}

void frmMorvane::Form_Resize() {
    if (!isMinimized()) Arrange();
}

void frmMorvane::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    Form_Resize();
}

void frmMorvane::Dir_Change() { mTargetDir = ToText(Dir->Path()); }

void frmMorvane::cmdOpen_Click() {
    txtDb->setFocus();
    ProcessPendingEvents();
    const Text path = SelectFile(1, u"Open database", 1, Text(), Text());
    if (path.empty()) return;
    txtDb->setText(ToQString(path));
    txtDb->setToolTip(ToQString(path));
    gDbPath = path;
    cmdRun->setEnabled(FileExists(gDbPath));
}

void frmMorvane::cmdRun_Click() {
    // The run on the call stack keeps its generator: a second click waits for the next idle.
    if (mRunDepth > 0) return;
    ++mRunDepth;
    struct RunScope {
        frmMorvane& Window;
        ~RunScope() {
            if (Window.mLogListener) UnregisterListener(Window.mLogListener);
            Window.FlushInfoLines();
            Window.lstInfo->setEnabled(true);
            --Window.mRunDepth;
            if (Window.mRunDepth == 0 && Window.mCloseAfterRun) {
                Window.mCloseAfterRun = false;
                Window.close();
            }
        }
    } scope{*this};

    mCancel = false;
    lstInfo->setEnabled(false);

    m_Morvane.reset();
    MorvaneServices services;
    services.Engine = mServices.Engine;
    services.Files = mServices.Files;
    services.Clock = mServices.Clock;
    services.Prompt = this;
    services.ProcessPendingEvents = [this] { ProcessPendingEvents(); };
    m_Morvane = std::make_unique<CDbMorvane>(std::move(services));
    m_Morvane->SetEvents(this);

    const Text tblDefsPath = ModulePath(mTargetDir, u"modDbTblDefs.bas");
    const Text qryDefsPath = ModulePath(mTargetDir, u"modDbQryDefs.bas");
    if (!mLogListener) mLogListener = CreateLogListener();
    RegisterListener(mLogListener);
    const Text dbPath = gDbPath;
    if (m_Morvane->Init(dbPath, tblDefsPath, qryDefsPath, true)) {
        m_Morvane->Run();
    } else {
        mPendingLines << QStringLiteral("Database could not be opened: ") + ToQString(dbPath);
    }
}

void frmMorvane::cmdCancel_Click() { mCancel = true; }

void frmMorvane::m_Morvane_checkCancel(bool& vCancel) { vCancel = mCancel; }

void frmMorvane::m_Morvane_Report(const Text& vInfo) { mPendingLines << ReportLines(vInfo); }

void frmMorvane::AppendErrorTrace(const Text& line) { mPendingLines << ReportLines(line); }

void frmMorvane::FlushInfoLines() {
    if (mPendingLines.isEmpty()) return;
    QStringList lines;
    lines.swap(mPendingLines);
    lstInfo->Lines()->AppendLines(lines);
}

void frmMorvane::ProcessPendingEvents() {
    FlushInfoLines();
    QCoreApplication::processEvents();
}

QStringList frmMorvane::InfoLines() {
    FlushInfoLines();
    const CInfoListModel* model = lstInfo->Lines();
    QStringList lines;
    lines.reserve(model->rowCount());
    for (int row = 0; row < model->rowCount(); ++row) lines << model->Line(row);
    return lines;
}

int frmMorvane::AbortRetryIgnore(const Text& message, const Text& title) {
    FlushInfoLines();
    QMessageBox box(QMessageBox::Critical, ToQString(title), ToQString(message),
                    QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, this);
    box.setDefaultButton(QMessageBox::Abort);
    box.setEscapeButton(QMessageBox::Abort);
    box.exec();
    const auto answer = box.standardButton(box.clickedButton());
    if (answer == QMessageBox::Retry) return kVbRetry;
    if (answer == QMessageBox::Ignore) return kVbIgnore;
    return kVbAbort;
}

void frmMorvane::closeEvent(QCloseEvent* event) {
    if (mRunDepth > 0) {
        // Stop the run as Cancel does; the window closes once Run has returned.
        mCancel = true;
        mCloseAfterRun = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void frmMorvane::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cmdCancel->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace morvane
