// The main window: its controls, their settings, and the small look-ups the handlers use.
#include "ui/frmMorvane.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>

#include "diagnostics/ILog.h"
#include "diagnostics/modDbgTraceIf.h"
#include "diagnostics/modToolDbg.h"
#include "ui/CDirList.h"
#include "ui/CInfoListView.h"

namespace morvane {

namespace {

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

struct FileType {
    const char16_t* Filter;
    const char16_t* DefaultExt;
};
constexpr FileType kFileTypes[] = {
    {u"MS Access database (*.mdb)|*.mdb", u".mdb"},
    {u"JPEG (*.jpg)|*.jpg", u".jpg"},
    {u"Textfile (*.txt)|*.txt", u".txt"},
    {u"MS Excel file (*.xls)|*.xls", u".xls"},
    {u"Visio XML Drawing (*.vdx)|*.vdx", u".vdx"},
    {u"XML file (*.xml)|*.xml", u".xml"},
};

const FileType* FindFileType(std::int32_t vFileType) {
    if (vFileType < 1 || vFileType > static_cast<std::int32_t>(std::size(kFileTypes))) return nullptr;
    return &kFileTypes[vFileType - 1];
}

}  // namespace

// Hands the error lines of the trace sink to the window while a run is in progress.
class frmMorvane::LogListener final : public ILog {
public:
    explicit LogListener(frmMorvane* window) : mWindow(window) {}
    void Error(const Text& rhs) override { mWindow->AppendErrorTrace(rhs); }
    void TraceIn(const Text&) override {}
    void Traceout(const Text&) override {}
    void Trace(const Text&) override {}

private:
    frmMorvane* mWindow;
};

std::shared_ptr<ILog> frmMorvane::CreateLogListener() { return std::make_shared<LogListener>(this); }

frmMorvane::frmMorvane(MorvaneWindowServices services, QWidget* parent)
    : QDialog(parent), mServices(std::move(services)) {
    CreateControls();
    SetDesignedGeometry();
    Form_Load();
}

frmMorvane::~frmMorvane() {
    if (mLogListener) LogRemove(mLogListener);
}

void frmMorvane::CreateControls() {
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Morvane"));
    setWindowIcon(MorvaneIcon());
    setSizeGripEnabled(false);

    frDbOpen = new QGroupBox(this);
    frDbOpen->setObjectName(QStringLiteral("frDbOpen"));

    Dir = new CDirList(frDbOpen);
    Dir->setObjectName(QStringLiteral("Dir"));
    Dir->setToolTip(QStringLiteral("Select target directory"));

    txtDb = new QLineEdit(QStringLiteral("..."), frDbOpen);
    txtDb->setObjectName(QStringLiteral("txtDb"));

    cmdOpen = new QPushButton(QStringLiteral("Open"), frDbOpen);
    cmdOpen->setObjectName(QStringLiteral("cmdOpen"));
    cmdOpen->setFont(FontOrFallback(QStringLiteral("MS Sans Serif"), QFontDatabase::GeneralFont, 13.5, true));
    cmdOpen->setToolTip(QStringLiteral("Open Database"));

    lstInfo = new CInfoListView(this);
    lstInfo->setObjectName(QStringLiteral("lstInfo"));
    lstInfo->setFont(FontOrFallback(QStringLiteral("Courier New"), QFontDatabase::FixedFont, 8.25, false));

    cmdRun = new QPushButton(QStringLiteral("Run"), this);
    cmdRun->setObjectName(QStringLiteral("cmdRun"));
    cmdRun->setDefault(true);

    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    cdlDialog = new QFileDialog(this);
    cdlDialog->setObjectName(QStringLiteral("cdlDialog"));
    cdlDialog->setOption(QFileDialog::DontUseNativeDialog, true);

    // Tab order as designed: the frame's controls, then the list and the buttons.
    setTabOrder(Dir, txtDb);
    setTabOrder(txtDb, cmdOpen);
    setTabOrder(cmdOpen, lstInfo);
    setTabOrder(lstInfo, cmdRun);
    setTabOrder(cmdRun, cmdCancel);

    connect(Dir, &CDirList::PathChanged, this, [this](const QString&) { Dir_Change(); });
    connect(cmdOpen, &QPushButton::clicked, this, [this] { cmdOpen_Click(); });
    connect(cmdRun, &QPushButton::clicked, this, [this] { cmdRun_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

Text frmMorvane::FileFilter(std::int32_t vFileType) {
    const FileType* type = FindFileType(vFileType);
    return type ? Text(type->Filter) : Text();
}

Text frmMorvane::FileDefaultExt(std::int32_t vFileType) {
    const FileType* type = FindFileType(vFileType);
    return type ? Text(type->DefaultExt) : Text();
}

QString frmMorvane::DialogNameFilter(const QString& vbFilter) {
    if (vbFilter.isEmpty()) return {};
    const QStringList parts = vbFilter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        QString pattern = i + 1 < parts.size() ? parts[i + 1].trimmed() : QString();
        pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
        if (pattern.isEmpty()) pattern = QStringLiteral("*");
        // The dialog reads the patterns from the last parentheses of an entry: a description
        // that already ends with them is taken as it is.
        const QString tail = QLatin1Char('(') + pattern + QLatin1Char(')');
        filters << (description.endsWith(tail) ? description
                                              : (description.isEmpty() ? tail : description + QLatin1Char(' ') + tail));
    }
    return filters.join(QStringLiteral(";;"));
}

Text frmMorvane::ModulePath(const Text& directory, const Text& fileName) { return directory + u"/" + fileName; }

QStringList frmMorvane::ReportLines(const Text& vInfo) {
    QStringList lines;
    for (const TextView piece : SplitAtLineEnds(vInfo)) {
        lines << QString::fromUtf16(piece.data(), static_cast<qsizetype>(piece.size()));
    }
    return lines;
}

QString frmMorvane::InitialTargetDir(const QString& programDir) {
    const QFileInfo info(programDir);
    if (!programDir.isEmpty() && info.isDir() && info.isWritable()) return programDir;
    return QDir::homePath();
}

}  // namespace morvane
