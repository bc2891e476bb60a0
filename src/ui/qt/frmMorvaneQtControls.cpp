// The main window's Qt view: its controls, their settings and signals.
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

#include "ui/qt/CDirList.h"
#include "ui/qt/CInfoListView.h"
#include "ui/qt/CRunProgressBar.h"
#include "ui/qt/CStatusLabel.h"
#include "ui/qt/frmMorvaneQt.h"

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

}  // namespace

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
    prgRun = new CRunProgressBar(staStatus);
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
    connect(cmdRun, &QPushButton::clicked, this, [this] {
        mForm.cmdRun_Click();
        QTimer::singleShot(0, this, [this] { mForm.ReleaseFinishedRun(); });
    });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { mForm.cmdCancel_Click(); });
    connect(cmdPrefixes, &QPushButton::clicked, this, [this] { mForm.cmdPrefixes_Click(); });
    connect(cmdAbout, &QPushButton::clicked, this, [this] { mForm.cmdAbout_Click(); });
    connect(txtDb, &QLineEdit::textChanged, this,
            [this](const QString& text) { mForm.txtDb_Change(text.toStdU16String()); });
    // The list's whole-lines height changes with its horizontal scroll bar: lay out again, as a
    // resize does.
    connect(lstInfo, &CInfoListView::WholeLinesChanged, this, [this] { mForm.Form_Resize(isMinimized()); });
}

}  // namespace morvane
