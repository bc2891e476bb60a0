// The main window's Qt view: what the logic asks of its controls, and the folder it starts in
// (the controls and their settings are made in frmMorvaneQtControls.cpp).
#include "ui/qt/frmMorvaneQt.h"

#include "ui/qt/CStatusLabel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

#include "text/Err.h"
#include "ui/qt/CDirList.h"
#include "ui/qt/CInfoListView.h"
#include "ui/qt/CPasswordDialog.h"

namespace morvane {

namespace {

Text ToText(const QString& text) { return text.toStdU16String(); }
QString ToQString(const Text& text) { return QString::fromStdU16String(text); }

}  // namespace

frmMorvaneQt::frmMorvaneQt(MorvaneQtServices services, QWidget* parent)
    : QDialog(parent), mProgramDir(services.ProgramDir), mForm(*this, WithSteadyClock(std::move(services))) {
    CreateControls();
    SetDesignedGeometry();
    mForm.Form_Load();
}

frmMorvaneQt::~frmMorvaneQt() = default;

QString frmMorvaneQt::DialogNameFilter(const QString& vbFilter) {
    if (vbFilter.isEmpty()) return {};
    const QStringList parts = vbFilter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        const QString vbPattern = i + 1 < parts.size() ? parts[i + 1].trimmed() : QString();
        QString pattern = vbPattern;
        pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
        if (pattern.isEmpty()) pattern = QStringLiteral("*");
        // The dialog reads the patterns from the last parentheses of an entry, separated by
        // spaces: a description that ends with the patterns in either form gets them in the
        // dialog's form.
        const QString tail = QLatin1Char('(') + pattern + QLatin1Char(')');
        const QString vbTail = QLatin1Char('(') + vbPattern + QLatin1Char(')');
        if (!vbPattern.isEmpty() && description.endsWith(vbTail)) description.chop(vbTail.size());
        else if (description.endsWith(tail)) description.chop(tail.size());
        description = description.trimmed();
        filters << (description.isEmpty() ? tail : description + QLatin1Char(' ') + tail);
    }
    return filters.join(QStringLiteral(";;"));
}

bool frmMorvaneQt::IsSystemFolder(const QString& dir) {
    const QString clean = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    for (const char* root : {"/usr", "/bin", "/sbin", "/lib", "/opt", "/snap"}) {
        const QString r = QString::fromLatin1(root);
        if (clean == r || clean.startsWith(r + QLatin1Char('/'))) return true;
    }
    return false;
}

QString frmMorvaneQt::InitialTargetDir(const QString& programDir) {
    const QFileInfo info(programDir);
    if (!programDir.isEmpty() && info.isDir() && info.isWritable() && !IsSystemFolder(programDir)) return programDir;
    return QDir::homePath();
}

Text frmMorvaneQt::InitialDirectory() {
    const QString programDir = mProgramDir.isEmpty() ? QCoreApplication::applicationDirPath() : mProgramDir;
    return ToText(InitialTargetDir(programDir));
}

bool frmMorvaneQt::InitialDirectoryIsStandIn() {
    const QString programDir = mProgramDir.isEmpty() ? QCoreApplication::applicationDirPath() : mProgramDir;
    return InitialTargetDir(programDir) != programDir;
}

void frmMorvaneQt::SetStatusFit(const StatusFit& fit) { lblStatus->SetFit(fit); }

QWidget* frmMorvaneQt::Widget(WindowControl control) const {
    switch (control) {
    case WindowControl::txtDb: return txtDb;
    case WindowControl::cmdOpen: return cmdOpen;
    case WindowControl::cmdRun: return cmdRun;
    case WindowControl::cmdCancel: return cmdCancel;
    case WindowControl::lstInfo: return lstInfo;
    case WindowControl::Dir: return Dir;
    case WindowControl::Status: return staStatus;
    case WindowControl::cmdPrefixes: return cmdPrefixes;
    case WindowControl::cmdAbout: return cmdAbout;
    }
    Raise(errc::InvalidCall, u"frmMorvaneQt.Widget");
}

void frmMorvaneQt::SetText(WindowControl control, const Text& text) {
    const QString value = ToQString(text);
    switch (control) {
    case WindowControl::txtDb:
        if (txtDb->text() != value) txtDb->setText(value);
        return;
    case WindowControl::cmdPrefixes: cmdPrefixes->setText(value); return;
    case WindowControl::cmdAbout: cmdAbout->setText(value); return;
    case WindowControl::cmdOpen: cmdOpen->setText(value); return;
    case WindowControl::cmdRun: cmdRun->setText(value); return;
    case WindowControl::cmdCancel: cmdCancel->setText(value); return;
    case WindowControl::Status:
        lblStatus->SetFullText(value);
        staStatus->setCurrentWidget(lblStatus);
        return;
    case WindowControl::lstInfo:
    case WindowControl::Dir: break;
    }
    Raise(errc::InvalidCall, u"frmMorvaneQt.SetText");
}

void frmMorvaneQt::SetToolTip(WindowControl control, const Text& text) { Widget(control)->setToolTip(ToQString(text)); }

void frmMorvaneQt::SetEnabled(WindowControl control, bool enabled) { Widget(control)->setEnabled(enabled); }

void frmMorvaneQt::SetFocus(WindowControl control) { Widget(control)->setFocus(); }

void frmMorvaneQt::AddLines(const morvane::InfoLines& lines) { lstInfo->AppendLines(lines); }

void frmMorvaneQt::TakeLines(morvane::InfoLines& lines) { lstInfo->TakeLines(lines); }

QStringList frmMorvaneQt::InfoLines() {
    mForm.FlushInfoLines();
    const morvane::InfoLines& lines = lstInfo->Lines();
    QStringList copies;
    copies.reserve(static_cast<qsizetype>(lines.Count()));
    for (std::size_t row = 0; row < lines.Count(); ++row) {
        copies << QString::fromUtf16(lines[row].data(), static_cast<qsizetype>(lines[row].size()));
    }
    return copies;
}

Text frmMorvaneQt::ShowFileDialog(const FileDialogRequest& request) {
    // The dialog lives only while it is shown: its file model watches the folder it shows, and
    // kept, it would read every file there again at each change, also while a run writes its
    // modules into that folder.
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("cdlDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    cdlDialog = &dialog;
    struct Shown {
        QFileDialog*& Dialog;
        ~Shown() { Dialog = nullptr; }
    } shown{cdlDialog};
    const bool open = request.Mode == FileDialogMode::Open;
    dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // The read-only check box (kOfnHideReadOnly) does not exist in this dialog.
    dialog.setFileMode(open && (request.Flags & kOfnFileMustExist) != 0 ? QFileDialog::ExistingFile
                                                                        : QFileDialog::AnyFile);
    const QString filter = DialogNameFilter(ToQString(request.Filter));
    dialog.setNameFilters(filter.isEmpty() ? QStringList() : filter.split(QStringLiteral(";;")));
    QString suffix = ToQString(request.DefaultExt);
    if (suffix.startsWith(QLatin1Char('.'))) suffix.remove(0, 1);
    dialog.setDefaultSuffix(suffix);
    dialog.setWindowTitle(ToQString(request.Title));
    if (!request.InitialDirectory.empty()) dialog.setDirectory(ToQString(request.InitialDirectory));
    if (!request.FileName.empty()) {
        dialog.selectFile(ToQString(request.FileName));
        // Once the dialog is up, its name field holds the preset selected, so that typing
        // replaces it instead of appending to it.
        QTimer::singleShot(0, &dialog, [&dialog] {
            if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->selectAll();
        });
    }
    const int result = dialog.exec();
    if (result != QDialog::Accepted) return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? Text() : ToText(chosen.front());
}

Text frmMorvaneQt::DirPath() { return ToText(Dir->Path()); }

void frmMorvaneQt::SetDirPath(const Text& path) { Dir->SetPath(ToQString(path)); }

int frmMorvaneQt::ShowMessageBox(const Text& message, const Text& title, int style) {
    const bool critical = (style & kMbIconCritical) != 0;
    const bool abortRetryIgnore = (style & 0xF) == kMbAbortRetryIgnore;
    QMessageBox box(critical ? QMessageBox::Critical : QMessageBox::NoIcon, ToQString(title), ToQString(message),
                    abortRetryIgnore ? QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore : QMessageBox::Ok,
                    this);
    if (abortRetryIgnore) {
        box.setDefaultButton(QMessageBox::Abort);
        box.setEscapeButton(QMessageBox::Abort);
    }
    box.exec();
    const auto answer = box.standardButton(box.clickedButton());
    if (answer == QMessageBox::Retry) return kVbRetry;
    if (answer == QMessageBox::Ignore) return kVbIgnore;
    if (answer == QMessageBox::Abort) return kVbAbort;
    return abortRetryIgnore ? kVbAbort : 1;
}

bool frmMorvaneQt::AskPassword(const PasswordRequest& request, Secret& password) {
    CPasswordDialog dialog(request, this);
    return dialog.Ask(password);
}

void frmMorvaneQt::DoEvents() { QCoreApplication::processEvents(); }

void frmMorvaneQt::ShowProgress(std::int32_t value, std::int32_t maximum, const Text& label) {
    // The bar would paint itself at once at a new value; it is painted with the rest of the
    // window instead, when the events are served next.
    prgRun->setUpdatesEnabled(false);
    prgRun->setRange(0, maximum);
    prgRun->setValue(value);
    prgRun->setFormat(ToQString(label));
    prgRun->setUpdatesEnabled(true);
    staStatus->setCurrentWidget(prgRun);
}

void frmMorvaneQt::CloseWindow() { close(); }

void frmMorvaneQt::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    mForm.Form_Resize(isMinimized());
}

void frmMorvaneQt::closeEvent(QCloseEvent* event) {
    if (!mForm.Form_QueryUnload()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void frmMorvaneQt::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cmdCancel->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace morvane
