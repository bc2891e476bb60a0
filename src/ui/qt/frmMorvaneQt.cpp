// The main window's Qt view: its controls and their settings, and what the logic asks of them.
#include "ui/qt/frmMorvaneQt.h"

#include "ui/qt/CStatusLabel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

#include <chrono>

#include "text/Err.h"
#include "ui/qt/CDirList.h"
#include "ui/qt/CInfoListModel.h"
#include "ui/qt/CInfoListView.h"
#include "ui/qt/CPasswordDialog.h"

namespace morvane {

namespace {

Text ToText(const QString& text) { return text.toStdU16String(); }
QString ToQString(const Text& text) { return QString::fromStdU16String(text); }

// A database drum with a page of code in front of it, drawn at several sizes.
QIcon MorvaneIcon() {
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal s = size;
        const QRectF drum(s * 0.06, s * 0.08, s * 0.62, s * 0.80);
        const qreal cap = s * 0.18;
        QPainterPath body;
        body.moveTo(drum.left(), drum.top() + cap / 2);
        body.lineTo(drum.left(), drum.bottom() - cap / 2);
        body.arcTo(QRectF(drum.left(), drum.bottom() - cap, drum.width(), cap), 180, 180);
        body.lineTo(drum.right(), drum.top() + cap / 2);
        body.arcTo(QRectF(drum.left(), drum.top(), drum.width(), cap), 0, -180);
        p.setPen(QPen(QColor(20, 60, 110), qMax(1.0, s / 24)));
        p.setBrush(QColor(60, 130, 200));
        p.drawPath(body);
        p.setBrush(QColor(140, 190, 235));
        p.drawEllipse(QRectF(drum.left(), drum.top(), drum.width(), cap));
        const QRectF page(s * 0.46, s * 0.38, s * 0.48, s * 0.56);
        p.setPen(QPen(QColor(70, 70, 70), qMax(1.0, s / 32)));
        p.setBrush(QColor(255, 250, 225));
        p.drawRect(page);
        p.setPen(QPen(QColor(180, 40, 40), qMax(1.0, s / 20)));
        for (int line = 1; line <= 3; ++line) {
            const qreal y = page.top() + page.height() * line / 4.0;
            p.drawLine(QPointF(page.left() + s * 0.07, y), QPointF(page.right() - s * 0.07 * line, y));
        }
        icon.addPixmap(pixmap);
    }
    return icon;
}

QFont FontOrFallback(const QString& family, QFontDatabase::SystemFont fallback, qreal pointSize, bool bold) {
    QFont font = QFontDatabase::families().contains(family, Qt::CaseInsensitive) ? QFont(family)
                                                                                 : QFontDatabase::systemFont(fallback);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

// The generator's yields are served at most every 10 ms (unless the caller chose otherwise).
MorvaneQtServices WithYieldClock(MorvaneQtServices services) {
    if (!services.MonotonicMs) {
        services.MonotonicMs = [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        };
    }
    return services;
}

}  // namespace

frmMorvaneQt::frmMorvaneQt(MorvaneQtServices services, QWidget* parent)
    : QDialog(parent), mProgramDir(services.ProgramDir), mForm(*this, WithYieldClock(std::move(services))) {
    CreateControls();
    SetDesignedGeometry();
    mForm.Form_Load();
}

frmMorvaneQt::~frmMorvaneQt() = default;

QFont frmMorvaneQt::FixedPitchFont(const QString& family, qreal pointSize) {
    const auto sized = [pointSize](QFont font) {
        font.setPointSizeF(pointSize);
        font.setBold(false);
        return font;
    };
    QFont asked = sized(QFont(family));
    asked.setStyleHint(QFont::TypeWriter, QFont::PreferDefault);
    asked.setFixedPitch(true);
    if (QFontInfo(asked).fixedPitch()) return asked;
    QFont system = sized(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    if (QFontInfo(system).fixedPitch()) return system;
    QFont monospace = sized(QFont(QStringLiteral("monospace")));
    monospace.setStyleHint(QFont::Monospace);
    monospace.setFixedPitch(true);
    if (QFontInfo(monospace).fixedPitch()) return monospace;
    for (const QString& installed : QFontDatabase::families()) {
        if (!QFontDatabase::isFixedPitch(installed)) continue;
        QFont candidate = sized(QFont(installed));
        if (QFontInfo(candidate).fixedPitch()) return candidate;
    }
    return asked;  // no fixed-pitch font installed at all
}

void frmMorvaneQt::CreateControls() {
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Morvane"));
    setWindowIcon(MorvaneIcon());
    setSizeGripEnabled(false);
    CreateFrameControls();
    CreateLowerControls();
    CreateStatusArea();
    ConnectControls();
}

void frmMorvaneQt::CreateFrameControls() {
    frDbOpen = new QGroupBox(this);
    frDbOpen->setObjectName(QStringLiteral("frDbOpen"));

    Dir = new CDirList(frDbOpen);
    Dir->setObjectName(QStringLiteral("Dir"));
    Dir->setToolTip(QStringLiteral("Select target directory"));

    // A path typed or pasted here is the database, as one chosen with Open is.
    txtDb = new QLineEdit(QStringLiteral("..."), frDbOpen);
    txtDb->setObjectName(QStringLiteral("txtDb"));

    cmdOpen = new QPushButton(QStringLiteral("Open"), frDbOpen);
    cmdOpen->setObjectName(QStringLiteral("cmdOpen"));
    cmdOpen->setFont(FontOrFallback(QStringLiteral("MS Sans Serif"), QFontDatabase::GeneralFont, 13.5, true));
    cmdOpen->setToolTip(QStringLiteral("Open Database"));

    cmdPrefixes = new QPushButton(QStringLiteral("Prefixes\u2026"), frDbOpen);
    cmdPrefixes->setObjectName(QStringLiteral("cmdPrefixes"));
    cmdPrefixes->setToolTip(QStringLiteral("Table and query prefixes of this database (morvane.ini)"));
    cmdPrefixes->setAutoDefault(false);
    cmdAbout = new QPushButton(QStringLiteral("About"), frDbOpen);
    cmdAbout->setObjectName(QStringLiteral("cmdAbout"));
    cmdAbout->setAutoDefault(false);
}

void frmMorvaneQt::CreateLowerControls() {
    lstInfo = new CInfoListView(this);
    lstInfo->setObjectName(QStringLiteral("lstInfo"));
    lstInfo->setFont(FixedPitchFont(QStringLiteral("Courier New"), 8.25));

    cmdRun = new QPushButton(QStringLiteral("Run"), this);
    cmdRun->setObjectName(QStringLiteral("cmdRun"));
    cmdRun->setDefault(true);

    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
}

void frmMorvaneQt::CreateStatusArea() {
    staStatus = new QStackedWidget(this);
    staStatus->setObjectName(QStringLiteral("staStatus"));
    lblStatus = new CStatusLabel(staStatus);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    prgRun = new QProgressBar(staStatus);
    prgRun->setObjectName(QStringLiteral("prgRun"));
    prgRun->setTextVisible(true);
    staStatus->addWidget(lblStatus);
    staStatus->addWidget(prgRun);
    staStatus->setCurrentWidget(lblStatus);
}

void frmMorvaneQt::ConnectControls() {
    // Tab order as designed: the frame's controls, then the list and the buttons.
    setTabOrder(Dir, txtDb);
    setTabOrder(txtDb, cmdOpen);
    setTabOrder(cmdOpen, cmdPrefixes);
    setTabOrder(cmdPrefixes, cmdAbout);
    setTabOrder(cmdAbout, lstInfo);
    setTabOrder(lstInfo, cmdRun);
    setTabOrder(cmdRun, cmdCancel);

    connect(Dir, &CDirList::PathChanged, this, [this](const QString&) { mForm.Dir_Change(); });
    connect(cmdOpen, &QPushButton::clicked, this, [this] { mForm.cmdOpen_Click(); });
    connect(cmdRun, &QPushButton::clicked, this, [this] { mForm.cmdRun_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { mForm.cmdCancel_Click(); });
    connect(cmdPrefixes, &QPushButton::clicked, this, [this] { mForm.cmdPrefixes_Click(); });
    connect(cmdAbout, &QPushButton::clicked, this, [this] { mForm.cmdAbout_Click(); });
    connect(txtDb, &QLineEdit::textChanged, this, [this](const QString& text) { mForm.txtDb_Change(ToText(text)); });
    // The list's whole-lines height changes with its horizontal scroll bar: lay out again, as a
    // resize does.
    connect(lstInfo, &CInfoListView::WholeLinesChanged, this, [this] { mForm.Form_Resize(isMinimized()); });
}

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

void frmMorvaneQt::AddLines(const std::vector<Text>& lines) {
    QStringList block;
    block.reserve(static_cast<qsizetype>(lines.size()));
    for (const Text& line : lines) block << ToQString(line);
    lstInfo->Lines()->AppendLines(block);
}

QStringList frmMorvaneQt::InfoLines() {
    mForm.FlushInfoLines();
    const CInfoListModel* model = lstInfo->Lines();
    QStringList lines;
    lines.reserve(model->rowCount());
    for (int row = 0; row < model->rowCount(); ++row) lines << model->Line(row);
    return lines;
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
    prgRun->setRange(0, maximum);
    prgRun->setValue(value);
    prgRun->setFormat(ToQString(label));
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
