// The real window on the offscreen platform: its fresh state, controls and settings, keys,
// layout, and the small routines its handlers use.
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QStackedWidget>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

#include "UiTestSupport.h"
#include "support/MemorySchema.h"
#include "support/TempDir.h"
#include "ui/qt/CDirList.h"
#include "ui/qt/CInfoListView.h"
#include "ui/qt/CRunProgressBar.h"
#include "ui/Twips.h"
#include "ui/qt/CStatusLabel.h"
#include "ui/qt/frmMorvaneQt.h"
#include "ui/qt/modMain.h"

namespace morvane {

using C = LayoutControl;

class WindowTest : public QObject {
    Q_OBJECT

    static MorvaneQtServices Services(const QString& programDir = {}) {
        MorvaneQtServices services;
        services.Engine = std::make_shared<testkit::MemoryEngine>(std::make_shared<testkit::MemoryDatabase>());
        // Left empty, the window starts in the test program's own directory, as freshWindow
        // checks. InitialTargetDir, called directly with an empty name, answers the home directory
        // instead.
        services.ProgramDir = programDir;
        return services;
    }

private slots:
    // QtTest calls this before each test function and each data row, so a path left by one test
    // cannot reach the next window.
    void init() { gDbPath.clear(); }

    void freshWindow() {
        frmMorvaneQt window(Services());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QVERIFY(!window.cmdRun->isEnabled());
        QCOMPARE(window.txtDb->text(), QStringLiteral("..."));
        QVERIFY(window.txtDb->toolTip().isEmpty());
        QVERIFY(!window.Form().CancelRequested());
        QVERIFY(window.Form().Generator() == nullptr);
        QCOMPARE(window.InfoLines(), QStringList());
        // The program's directory is the test program's own, which the build can write.
        const QString programDir = QCoreApplication::applicationDirPath();
        QCOMPARE(window.Dir->Path(), programDir);
        QCOMPARE(QString::fromStdU16String(window.Form().TargetDir()), programDir);

        QCOMPARE(window.windowTitle(), QStringLiteral("Morvane"));
        QVERIFY(!window.windowIcon().isNull());
        const Qt::WindowFlags flags = window.windowFlags();
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));

        QCOMPARE(window.cmdOpen->text(), QStringLiteral("Open"));
        QVERIFY(window.cmdOpen->font().bold());
        QCOMPARE(window.cmdOpen->font().pointSizeF(), 13.5);
        QCOMPARE(window.cmdOpen->toolTip(), QStringLiteral("Open Database"));
        QCOMPARE(window.Dir->toolTip(), QStringLiteral("Select target directory"));
        QCOMPARE(window.lstInfo->font().pointSizeF(), 8.25);
        QVERIFY(QFontInfo(window.lstInfo->font()).fixedPitch());
        QCOMPARE(window.cmdRun->text(), QStringLiteral("Run"));
        QVERIFY(window.cmdRun->isDefault());
        QCOMPARE(window.cmdCancel->text(), QStringLiteral("Cancel"));
        QVERIFY(window.frDbOpen->title().isEmpty());
        // The file dialog exists only while it is shown.
        QVERIFY(window.cdlDialog == nullptr);
        QVERIFY(window.findChildren<QFileDialog*>().isEmpty());
    }

    // Where the program's directory cannot be written, a fresh window writes to the home
    // directory.
    void unwritableProgramDirectoryFallsBackToHome() {
        testkit::TempDir temp;
        const QString missing = QString::fromStdString(temp.NativePath("no-such-dir"));
        QCOMPARE(frmMorvaneQt::InitialTargetDir(missing), QDir::homePath());
        QCOMPARE(frmMorvaneQt::InitialTargetDir(QString()), QDir::homePath());
        const QString writable = QString::fromStdString(temp.Native());
        QCOMPARE(frmMorvaneQt::InitialTargetDir(writable), writable);
        if (geteuid() != 0) {  // root writes everywhere
            ::chmod(temp.Native().c_str(), 0555);
            QCOMPARE(frmMorvaneQt::InitialTargetDir(writable), QDir::homePath());
            ::chmod(temp.Native().c_str(), 0755);
        }

        // A system folder is no place for a project's modules, even where root may write.
        QVERIFY(frmMorvaneQt::IsSystemFolder(QStringLiteral("/usr/bin")));
        QVERIFY(frmMorvaneQt::IsSystemFolder(QStringLiteral("/opt/morvane/bin")));
        QVERIFY(!frmMorvaneQt::IsSystemFolder(QStringLiteral("/usr2")));
        QVERIFY(!frmMorvaneQt::IsSystemFolder(writable));
        QCOMPARE(frmMorvaneQt::InitialTargetDir(QStringLiteral("/usr/bin")), QDir::homePath());

        frmMorvaneQt window(Services(missing));
        QCOMPARE(window.Dir->Path(), QDir::homePath());
        QCOMPARE(QString::fromStdU16String(window.Form().TargetDir()), QDir::homePath());
        // The stand-in gives way to the folder of the database chosen.
        temp.WriteFile("db.mdb", "stand-in");
        window.txtDb->setText(QString::fromStdString(temp.NativePath("db.mdb")));
        QCOMPARE(window.Dir->Path(), writable);
        QCOMPARE(QString::fromStdU16String(window.Form().TargetDir()), writable);
    }

    // The directory list reports every change of its path; the window follows it.
    void directoryListDrivesTheTargetDirectory() {
        testkit::TempDir temp;
        const QString base = QString::fromStdString(temp.Native());
        QVERIFY(QDir(base).mkpath(QStringLiteral("out/sub")));
        frmMorvaneQt window(Services(base));
        // Connected after construction, so the path set while the window was built is not counted.
        QSignalSpy changes(window.Dir, &CDirList::PathChanged);

        // The trailing slash is dropped, so the same directory written with or without it compares
        // equal. The unchanged case below depends on that.
        window.Dir->SetPath(base + QStringLiteral("/out/sub/"));
        QCOMPARE(window.Dir->Path(), base + QStringLiteral("/out/sub"));
        QCOMPARE(QString::fromStdU16String(window.Form().TargetDir()), base + QStringLiteral("/out/sub"));
        QCOMPARE(changes.count(), 1);

        window.Dir->SetPath(base + QStringLiteral("/out/sub"));  // unchanged: no signal
        QCOMPARE(changes.count(), 1);
        window.Dir->SetPath(base + QStringLiteral("/missing"));  // not a directory: ignored
        QCOMPARE(window.Dir->Path(), base + QStringLiteral("/out/sub"));

        // A choice in the tree, as a click makes it.
        auto* model = window.Dir->model();
        const QModelIndex current = window.Dir->currentIndex();
        // SetPath also moves the tree's current row, so the highlighted name matches the path.
        QCOMPARE(model->data(current).toString(), QStringLiteral("sub"));
        window.Dir->setCurrentIndex(current.parent());
        QCOMPARE(QString::fromStdU16String(window.Form().TargetDir()), base + QStringLiteral("/out"));
        // The count is 1 from the first SetPath and 1 from this choice; the unchanged and the
        // missing path added nothing.
        QCOMPARE(changes.count(), 2);

        // The root is itself a trailing slash, so the trimming must leave it whole and not turn it
        // into an empty path.
        window.Dir->SetPath(QStringLiteral("/"));
        QCOMPARE(QString::fromStdU16String(window.Form().TargetDir()), QStringLiteral("/"));
    }

    // Esc presses Cancel wherever the focus is, and never closes the window.
    void escPressesCancelAndKeepsTheWindowOpen() {
        frmMorvaneQt window(Services());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy cancel(window.cmdCancel, &QPushButton::clicked);
        QSignalSpy rejected(&window, &QDialog::rejected);
        // Run is not in this list: it is disabled in a fresh window and could not take the focus.
        const QList<QWidget*> focus{window.txtDb, window.Dir, window.lstInfo, window.cmdOpen, window.cmdCancel};
        for (QWidget* widget : focus) {
            widget->setFocus();
            QTest::keyClick(widget, Qt::Key_Escape);
        }
        // Five places for the focus, five clicks: Esc works from each one, Cancel itself included,
        // and presses it once per key.
        QCOMPARE(cancel.count(), focus.size());
        QVERIFY(window.Form().CancelRequested());
        QVERIFY(window.isVisible());
        // By itself QDialog answers Esc with reject(), which hides the window and emits rejected.
        // A count of 0 shows that this path was not taken.
        QCOMPARE(rejected.count(), 0);
    }

    void enterPressesRunWhenEnabledAndNoOtherButtonHasFocus() {
        frmMorvaneQt window(Services());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy run(window.cmdRun, &QPushButton::clicked);
        QSignalSpy cancel(window.cmdCancel, &QPushButton::clicked);

        window.txtDb->setFocus();
        QTest::keyClick(window.txtDb, Qt::Key_Return);
        QCOMPARE(run.count(), 0);  // Run is disabled in a fresh window

        // Enabled by hand, without opening a database: the clicks are what counts here, not the
        // result of a run.
        window.cmdRun->setEnabled(true);
        QTest::keyClick(window.txtDb, Qt::Key_Return);
        QCOMPARE(run.count(), 1);
        // The keypad's Enter has its own key code and carries a modifier, so it is tried apart
        // from Return.
        QTest::keyClick(window.txtDb, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(run.count(), 2);
        QVERIFY(window.isVisible());

        window.cmdCancel->setFocus();
        QTest::keyClick(window.cmdCancel, Qt::Key_Return);
        // With the focus on Cancel, Return belongs to that button: run stays at 2 and cancel goes
        // to 1.
        QCOMPARE(run.count(), 2);
        QCOMPARE(cancel.count(), 1);
    }

    // The layout on the real widgets: sizes kept in twips read back unrounded, the list keeps
    // whole lines with the gaps intact, a second pass changes nothing.
    void layoutOfTheShownWindow() {
        frmMorvaneQt window(Services());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.Form().ArrangeBusy(), 0);
        QCOMPARE(window.ControlTwips(C::Frame), (TwipsRect{50, 50, 10895, 1805}));
        QCOMPARE(window.ControlTwips(C::Dir), (TwipsRect{100, 200, 4358, 1605}));
        QCOMPARE(window.ControlTwips(C::TxtDb), (TwipsRect{4558, 200, 6237, 375}));
        QCOMPARE(window.ControlTwips(C::Open), (TwipsRect{4558, 775, 4922, 930}));
        QCOMPARE(window.ControlTwips(C::Prefixes), (TwipsRect{9580, 775, 1215, 375}));
        QCOMPARE(window.ControlTwips(C::About), (TwipsRect{9580, 1330, 1215, 375}));
        QCOMPARE(window.cmdAbout->parentWidget(), window.frDbOpen);
        QCOMPARE(window.ClientWidthTwips(), 10995.0F);

        const TwipsRect info = window.ControlTwips(C::Info);
        const TwipsRect run = window.ControlTwips(C::Run);
        QCOMPARE(info.Top, 1955.0F);
        QVERIFY(info.Height <= 6145.0F);
        const int lineArea = window.lstInfo->height() - 2 * window.lstInfo->frameWidth();
        QCOMPARE(lineArea % window.lstInfo->RowHeight(), 0);
        QCOMPARE(info.Top + info.Height + 100.0F, run.Top);
        QCOMPARE(window.ControlTwips(C::Cancel).Top, run.Top);
        QCOMPARE(window.ClientHeightTwips() - run.Top - run.Height, 50.0F);
        QCOMPARE(window.ControlTwips(C::Cancel).Left, 1365.0F);

        // The pixels follow the twips, rounded only at the end.
        const double dpi = window.logicalDpiX();
        QCOMPARE(window.Dir->width(), TwipsToPixels(4358, dpi));
        QCOMPARE(window.txtDb->x(), TwipsToPixels(4558, dpi));

        const QRect before = window.lstInfo->geometry();
        const float heightBefore = window.OuterHeightTwips();
        window.Arrange();
        QCOMPARE(window.lstInfo->geometry(), before);
        QCOMPARE(window.OuterHeightTwips(), heightBefore);
        QCOMPARE(window.ControlTwips(C::Open), (TwipsRect{4558, 775, 4922, 930}));
    }

    void resizingBelowTheMinimumGrowsTheWindow() {
        frmMorvaneQt window(Services());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Far below the minimum in both directions, so width and height both have to grow back.
        window.resize(60, 40);
        // The correction may come through the event loop after resize returns, hence the retrying
        // compare.
        QTRY_COMPARE(window.OuterWidthTwips(), 6175.0F);
        // At the minimum height the list of whole lines takes off less than one line.
        const float rowTwips = PixelsToTwips(window.lstInfo->RowHeight(), window.logicalDpiY());
        QVERIFY(window.OuterHeightTwips() <= 4840.0F);
        // The list loses less than one row to whole lines. The further 15 twips, one pixel at 96
        // dpi, leave room for rounding.
        QVERIFY(window.OuterHeightTwips() > 4840.0F - rowTwips - 15.0F);
        const TwipsRect run = window.ControlTwips(C::Run);
        const TwipsRect info = window.ControlTwips(C::Info);
        QCOMPARE(info.Top + info.Height + 100.0F, run.Top);
        QCOMPARE(window.ClientHeightTwips() - run.Top - run.Height, 50.0F);
        QCOMPARE(window.Form().ArrangeBusy(), 0);

        window.resize(900, 700);
        // At 96 dpi 900 pixels are 13500 twips; less the two margins of 50, the frame is 13400
        // wide.
        QTRY_COMPARE(window.ControlTwips(C::Frame).Width, PixelsToTwips(900, window.logicalDpiX()) - 100.0F);
    }

    void reportSplitsAtCrLfPairsOnly_data() {
        QTest::addColumn<QString>("info");
        QTest::addColumn<QStringList>("lines");
        // Unlike a lone pair, which gives two empty lines, empty text gives no line at all.
        QTest::newRow("empty text adds nothing") << QString() << QStringList();
        QTest::newRow("text without the pair") << QStringLiteral("Delete file /x") << QStringList{"Delete file /x"};
        // A pair separates lines and does not end them, so text that finishes with one leaves an
        // empty line behind it.
        QTest::newRow("word and pair: word and empty line") << QStringLiteral("Word\r\n") << QStringList{"Word", ""};
        QTest::newRow("two pairs in a row") << QStringLiteral("a\r\n\r\nb") << QStringList{"a", "", "b"};
        QTest::newRow("only a pair") << QStringLiteral("\r\n") << QStringList{"", ""};
        QTest::newRow("lone CR and LF do not split")
            << QStringLiteral("a\rb\nc\n\rd") << QStringList{QStringLiteral("a\rb\nc\n\rd")};
        // The first LF has no CR before it and stays in the line. The CR and LF after it form the
        // pair, giving "a" with its LF, then "b".
        QTest::newRow("LF CR is not the pair") << QStringLiteral("a\n\r\nb") << QStringList{"a\n", "b"};
    }
    void reportSplitsAtCrLfPairsOnly() {
        QFETCH(QString, info);
        QFETCH(QStringList, lines);
        frmMorvaneQt window(Services());
        // A line reported beforehand shows that the next report appends, and that empty text
        // leaves the list as it was.
        window.Form().m_Morvane_Report(u"first");
        window.Form().m_Morvane_Report(info.toStdU16String());
        QCOMPARE(window.InfoLines(), QStringList{"first"} + lines);
    }

    // Appended lines neither select nor scroll: the view stays where it was.
    void appendingNeitherSelectsNorScrolls() {
        frmMorvaneQt window(Services());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Text block;
        for (int i = 0; i < 1000; ++i) block += u"Public Const TDEF_X As String = \"x\"\r\n";
        window.Form().m_Morvane_Report(block);
        // Each of the 1000 pieces ends with a pair, so the block splits into 1001 lines, the last
        // one empty.
        QCOMPARE(window.InfoLines().size(), 1001);
        QCOMPARE(window.lstInfo->TopRow(), 0);
        // A current row of -1 means no row is chosen.
        QCOMPARE(window.lstInfo->CurrentRow(), -1);
        const int visible = window.lstInfo->viewport()->height() / window.lstInfo->RowHeight();
        // The vertical bar counts rows, not pixels. With 20 rows in view its maximum would be 1001
        // - 20 = 981.
        QCOMPARE(window.lstInfo->verticalScrollBar()->maximum(), 1001 - visible);

        // The user can still move through the lines.
        window.lstInfo->setFocus();
        QTest::keyClick(window.lstInfo, Qt::Key_End);
        QCOMPARE(window.lstInfo->CurrentRow(), 1000);
        // The last row sits at the bottom of the view: with 20 in view the top row is 981, and
        // rows 981 to 1000 fill it.
        QCOMPARE(window.lstInfo->TopRow(), 1001 - visible);
    }

    // A long list's vertical bar is not painted again for lines appended below the view: its
    // slider stays as it was drawn. Its range still follows the lines, and scrolling repaints it.
    void appendingBelowTheViewLeavesTheScrollBarUnpainted() {
        frmMorvaneQt window(Services());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Text block;
        for (int i = 0; i < 1000; ++i) block += u"Public Const TDEF_X As String = \"x\"\r\n";
        auto* bar = qobject_cast<CLinesScrollBar*>(window.lstInfo->verticalScrollBar());
        QVERIFY(bar != nullptr);
        window.Form().m_Morvane_Report(block);
        window.Form().FlushInfoLines();
        QTRY_VERIFY(bar->isVisible() && bar->Paints() > 0);
        QCoreApplication::processEvents();
        const int paints = bar->Paints();
        const int visible = window.lstInfo->viewport()->height() / window.lstInfo->RowHeight();
        for (int round = 1; round <= 5; ++round) {
            window.Form().m_Morvane_Report(block);
            window.Form().FlushInfoLines();
            QCoreApplication::processEvents();
            QCOMPARE(bar->maximum(), 1001 + round * 1001 - visible);
        }
        QCOMPARE(bar->Paints(), paints);

        bar->setValue(bar->maximum() / 2);
        QTRY_VERIFY(bar->Paints() > paints);
        QCOMPARE(window.lstInfo->TopRow(), bar->maximum() / 2);
    }

    // The list's font is fixed-pitch whatever fonts are installed: asked for by name, by a
    // proportional family's name, or by a family that does not exist. (Also run under limited
    // font sets, see the test list.)
    void listFontIsFixedPitchOnAnyFontSet() {
        frmMorvaneQt window(Services());
        QVERIFY2(QFontInfo(window.lstInfo->font()).fixedPitch(),
                 qPrintable(QFontInfo(window.lstInfo->font()).family()));
        QCOMPARE(window.lstInfo->font().pointSizeF(), 8.25);
        QStringList asked{QStringLiteral("Courier New"), QStringLiteral("No Such Family 12345")};
        for (const QString& family : QFontDatabase::families()) {
            // One proportional family is enough, so the search stops at the first. On a system
            // with none, the two names above are still tried.
            if (!QFontDatabase::isFixedPitch(family)) {
                asked << family;
                break;
            }
        }
        for (const QString& family : asked) {
            const QFont font = frmMorvaneQt::FixedPitchFont(family, 8.25);
            // The check is on the font that was found, whatever its family; the name asked for
            // need not be kept.
            QVERIFY2(QFontInfo(font).fixedPitch(),
                     qPrintable(family + QStringLiteral(" gave ") + QFontInfo(font).family()));
            QCOMPARE(font.pointSizeF(), 8.25);
            QVERIFY(!font.bold());
        }
    }

    // The path box shows the chosen file only: typing does not change it, its text can still be
    // selected and copied.
    // A path typed or pasted into the box is the database: Run is enabled exactly when that file
    // exists, and the run opens the path as shown.
    void pathBoxTakesATypedOrPastedPath() {
        testkit::TempDir temp;
        temp.WriteFile("typed.mdb", "stand-in");
        auto engine = std::make_shared<testkit::MemoryEngine>(std::make_shared<testkit::MemoryDatabase>());
        MorvaneQtServices services = Services(QString::fromStdString(temp.Native()));
        services.Engine = engine;
        frmMorvaneQt window(services);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!window.txtDb->isReadOnly());
        window.txtDb->setFocus();
        window.txtDb->selectAll();
        const QString path = QString::fromStdString(temp.NativePath("typed.mdb"));
        QTest::keyClicks(window.txtDb, path + QStringLiteral("x"));
        QVERIFY(!window.cmdRun->isEnabled());
        QTest::keyClick(window.txtDb, Qt::Key_Backspace);
        QCOMPARE(window.txtDb->text(), path);
        QVERIFY(window.cmdRun->isEnabled());
        QVERIFY(window.cmdPrefixes->isEnabled());
        QCOMPARE(window.txtDb->toolTip(), path);
        // Pasted over the whole text, as from a file manager.
        window.txtDb->selectAll();
        window.txtDb->insert(QStringLiteral("/no/such.mdb"));
        QVERIFY(!window.cmdRun->isEnabled());
        window.txtDb->selectAll();
        window.txtDb->insert(path);
        window.cmdRun->click();
        QCOMPARE(engine->OpenedPaths.size(), 1u);
        QCOMPARE(QString::fromStdU16String(engine->OpenedPaths[0]), path);
    }

    // The list shows the directories only, hidden ones aside, in name order (letter case
    // aside); directories made or removed while it shows them come and go, the
    // highlighted one staying highlighted; writing files in them changes nothing in the list.
    void directoryListFollowsTheFolders() {
        testkit::TempDir temp;
        const QString base = QString::fromStdString(temp.Native());
        for (const char* name : {"a", "B", "a2", ".hidden", "z"}) QVERIFY(QDir(base).mkpath(QString::fromLatin1(name)));
        temp.WriteFile("file.txt", "x");
        frmMorvaneQt window(Services(base));
        CDirList& list = *window.Dir;
        QAbstractItemModel& model = *list.model();
        list.SetPath(base + QStringLiteral("/z"));
        const QPersistentModelIndex baseIndex = list.currentIndex().parent();
        const auto names = [&] {
            QStringList shown;
            for (int row = 0; row < model.rowCount(baseIndex); ++row) {
                shown << model.data(model.index(row, 0, baseIndex)).toString();
            }
            return shown.join(QLatin1Char(' '));
        };
        QCOMPARE(names(), QStringLiteral("a a2 B z"));

        QVERIFY(QDir(base).mkdir(QStringLiteral("c")));
        QVERIFY(QDir(base).rmdir(QStringLiteral("a2")));
        QTRY_COMPARE(names(), QStringLiteral("a B c z"));
        QCOMPARE(model.data(list.currentIndex()).toString(), QStringLiteral("z"));
        QCOMPARE(list.Path(), base + QStringLiteral("/z"));

        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        for (int i = 0; i < 20; ++i)
            temp.WriteFile("z/modDbTblDefs.bas", std::string(static_cast<std::size_t>(i), 'x'));
        QVERIFY(QDir(base).mkdir(QStringLiteral("d")));  // a change that is seen, after the writes
        QTRY_COMPARE(names(), QStringLiteral("a B c d z"));
        // (Other programs' directories come and go in the system's temporary folder above, and
        // move the rows there: an index kept from a signal names the directory by its node.)
        const auto under = [&](const QSignalSpy& spy) {
            return std::count_if(spy.begin(), spy.end(), [&](const QList<QVariant>& signal) {
                return signal.at(0).value<QModelIndex>().internalPointer() == baseIndex.internalPointer();
            });
        };
        QCOMPARE(under(inserted), 1);
        QCOMPARE(under(removed), 0);
        QCOMPARE(changed.count(), 0);
    }

    // Arrow keys move the highlight and the target directory without opening anything; Right
    // and Enter open, Left closes and then goes to the parent; Enter does not press Run.
    void directoryListKeysDoNotDive() {
        testkit::TempDir temp;
        const QString base = QString::fromStdString(temp.Native());
        // Both directories hold a child. Without one there would be nothing to open, and the
        // expansion checks could not tell a key that works from one that does not.
        QVERIFY(QDir(base).mkpath(QStringLiteral("a/deep")));
        QVERIFY(QDir(base).mkpath(QStringLiteral("b/deeper")));
        frmMorvaneQt window(Services(base));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Run has to be enabled, or the later check that Enter does not press it would pass for
        // the wrong reason.
        window.cmdRun->setEnabled(true);
        auto* model = window.Dir->model();
        const QModelIndex root = window.Dir->currentIndex();
        QCOMPARE(window.Dir->Path(), base);
        // The model fills in its rows while the event loop runs, so the count is retried until
        // both directories are there.
        QTRY_COMPARE(model->rowCount(root), 2);
        // The model sorts its rows a moment after reading them.
        QTRY_COMPARE(model->data(model->index(0, 0, root)).toString(), QStringLiteral("a"));
        QTRY_COMPARE(model->data(model->index(1, 0, root)).toString(), QStringLiteral("b"));
        window.Dir->setFocus();
        const auto target = [&] { return QString::fromStdU16String(window.Form().TargetDir()); };

        QTest::keyClick(window.Dir, Qt::Key_Down);
        QCOMPARE(target(), base + QStringLiteral("/a"));
        const QModelIndex a = window.Dir->currentIndex();
        // The highlight has moved and the target with it, yet the row stays closed. If arriving on
        // a row opened it, the next Down would go to a/deep and not to b.
        QVERIFY(!window.Dir->isExpanded(a));
        QTest::keyClick(window.Dir, Qt::Key_Down);
        QCOMPARE(target(), base + QStringLiteral("/b"));
        const QModelIndex b = window.Dir->currentIndex();
        QVERIFY(!window.Dir->isExpanded(b));
        QTest::keyClick(window.Dir, Qt::Key_Up);
        QCOMPARE(target(), base + QStringLiteral("/a"));
        QVERIFY(!window.Dir->isExpanded(a));

        QTest::keyClick(window.Dir, Qt::Key_Right);
        QTRY_VERIFY(window.Dir->isExpanded(a));
        // Opening a row shows its children but leaves the target alone.
        QCOMPARE(target(), base + QStringLiteral("/a"));
        QTest::keyClick(window.Dir, Qt::Key_Left);
        QVERIFY(!window.Dir->isExpanded(a));
        // The first Left closed the row. On a closed row the same key goes to the parent, which
        // makes base the target again.
        QTest::keyClick(window.Dir, Qt::Key_Left);
        QCOMPARE(target(), base);

        QSignalSpy runs(window.cmdRun, &QPushButton::clicked);
        QTest::keyClick(window.Dir, Qt::Key_Down);
        // From base the first Down reaches a. That row is closed, so the second goes straight to b
        // and not to the child of a.
        QTest::keyClick(window.Dir, Qt::Key_Down);
        QCOMPARE(target(), base + QStringLiteral("/b"));
        QTest::keyClick(window.Dir, Qt::Key_Return);
        QTRY_VERIFY(window.Dir->isExpanded(window.Dir->currentIndex()));
        // The list keeps Enter for itself; had the key gone on to the dialog, the default button
        // Run would have been clicked.
        QCOMPARE(runs.count(), 0);
        QCOMPARE(target(), base + QStringLiteral("/b"));
    }

    // A line wider than the list brings the horizontal scroll bar, which reaches its end;
    // narrow lines need none.
    void wideLinesScrollSideways() {
        frmMorvaneQt window(Services());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.Form().m_Morvane_Report(u"Public Const TDEF_X As String = \"x\"");
        // Flushed before the bars are read, so that their ranges take the reported line into
        // account.
        window.Form().FlushInfoLines();
        QCOMPARE(window.lstInfo->horizontalScrollBar()->maximum(), 0);
        QVERIFY(!window.lstInfo->horizontalScrollBar()->isVisible());

        const Text wide = u"CDbMorvane.writeTableDef: " + Text(400, u'x') + u" the end";
        window.Form().m_Morvane_Report(wide);
        window.Form().FlushInfoLines();
        QScrollBar* bar = window.lstInfo->horizontalScrollBar();
        QTRY_VERIFY(bar->isVisible());
        QVERIFY(bar->maximum() > 0);
        // The horizontal bar counts pixels: a widest line of 3000 in a view of 700 gives a maximum
        // of 2300, where the line's end meets the right edge.
        QCOMPARE(bar->maximum(), window.lstInfo->WidestLine() - window.lstInfo->viewport()->width());
        bar->setValue(bar->maximum());
        // LeftColumn follows the bar's value, so it too is in pixels and not in characters.
        QCOMPARE(window.lstInfo->LeftColumn(), bar->maximum());

        // With the bar shown, the lines' area above it still holds whole lines only: the window
        // laid out again when the bar came, and does so at every later size.
        const auto wholeLines = [&window] {
            // This is a height in pixels. The viewport leaves out the scroll bar, which the list's
            // own height would include. The test for more than 0 matters because 0 divides evenly
            // as well.
            const int rows = window.lstInfo->viewport()->height();
            return rows > 0 && rows % window.lstInfo->RowHeight() == 0;
        };
        QTRY_VERIFY(wholeLines());
        const TwipsRect info = window.ControlTwips(C::Info);
        QCOMPARE(info.Top + info.Height + 100.0F, window.ControlTwips(C::Run).Top);
        for (const int grow : {37, 11, 5}) {
            // Each step grows the window from the size the last layout left, so the list has to be
            // cut to whole lines afresh.
            window.resize(window.width() + grow, window.height() + grow);
            QTRY_VERIFY(bar->isVisible());
            QTRY_VERIFY2(wholeLines(), qPrintable(QString::number(window.lstInfo->viewport()->height())));
        }
    }

    // The status area lies right of Cancel at the buttons' height, inside the window and clear
    // of every other control; it starts empty.
    void statusAreaBesideTheButtons() {
        frmMorvaneQt window(Services());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRect status = window.staStatus->geometry();
        const QRect cancel = window.cmdCancel->geometry();
        QCOMPARE(status.top(), cancel.top());
        QCOMPARE(status.height(), cancel.height());
        // QRect::right() is the last column inside the rectangle: one that starts at 10 and is 20
        // wide has right() 29. A status area starting at 30 would touch Cancel without overlapping
        // it and still pass.
        QVERIFY(status.left() > cancel.right());
        QVERIFY(status.right() < window.width());
        for (QWidget* other : {static_cast<QWidget*>(window.cmdRun), static_cast<QWidget*>(window.cmdCancel),
                               static_cast<QWidget*>(window.frDbOpen), static_cast<QWidget*>(window.lstInfo)}) {
            QVERIFY2(!status.intersects(other->geometry()), qPrintable(other->objectName()));
        }
        QVERIFY(window.staStatus->isVisible());
        // The stack shows one page at a time, and a fresh window starts on the label.
        QCOMPARE(window.staStatus->currentWidget(), static_cast<QWidget*>(window.lblStatus));
        QVERIFY(window.lblStatus->text().isEmpty());
    }

    // The run's bar keeps its groove between paints and paints only the chunk and the text
    // anew, to the same pixels as a plain bar of the style: empty, part way, full, and again at
    // another width.
    void progressBarPaintsAsThePlainBar() {
        frmMorvaneQt window(Services());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* bar = qobject_cast<CRunProgressBar*>(window.prgRun);
        QVERIFY(bar != nullptr);
        QProgressBar plain(window.staStatus);
        plain.setTextVisible(true);
        struct Step {
            int Value, Maximum;
            const char16_t* Label;
        };
        const Step steps[] = {{0, 2000, u"tables 0/2000"},
                              {1, 2000, u"tables 1/2000"},
                              {700, 2000, u"tables 700/2000"},
                              {2000, 2000, u"tables 2000/2000"}};
        for (const int width : {0, 57}) {
            if (width > 0) window.staStatus->resize(width, window.staStatus->height());
            for (const Step& step : steps) {
                window.ShowProgress(step.Value, step.Maximum, step.Label);
                plain.resize(bar->size());
                plain.setRange(0, step.Maximum);
                plain.setValue(step.Value);
                plain.setFormat(QString::fromStdU16String(step.Label));
                const QImage shown = bar->grab().toImage();
                QVERIFY(bar->PaintedInLayers());
                QCOMPARE(shown, plain.grab().toImage());
            }
        }
        QCOMPARE(bar->GroovesDrawn(), 2);  // one per width, whatever the values
    }

    void aLongStatusLineIsShortenedInTheMiddleToFitItsPlace() {
        // A cancel in a deep directory gives a line far wider than the place right of Cancel.
        frmMorvaneQt window(Services());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString head = QStringLiteral("Done: 1 table block, 0 enumerations and 1 query block written to ");
        const Text dir = Text(60, u'd') + u"/out";
        const QString full = head + QString::fromStdU16String(dir) + QStringLiteral("; 2 warnings");
        window.SetStatusFit(StatusFit{{dir}, u"Done: 1 table, 0 enumerations, 1 query"});
        window.SetText(WindowControl::Status, full.toStdU16String());
        QApplication::processEvents();
        const QString shown = window.lblStatus->text();
        QCOMPARE(window.lblStatus->FullText(), full);
        QCOMPARE(window.lblStatus->toolTip(), full);
        QVERIFY2(shown != full, qPrintable(shown));
        // The path gives way; the outcome and the counts stay whole.
        QVERIFY2(shown.startsWith(head + QStringLiteral("dd")), qPrintable(shown));
        QVERIFY2(shown.endsWith(QStringLiteral("/out; 2 warnings")), qPrintable(shown));
        QVERIFY(shown.contains(QChar(0x2026)));
        QVERIFY(window.lblStatus->fontMetrics().horizontalAdvance(shown) <= window.lblStatus->contentsRect().width());
        QVERIFY(window.staStatus->geometry().right() <= window.rect().right());
        // Wider again, the whole text comes back.
        window.resize(window.width() * 3, window.height());
        QApplication::processEvents();
        QCOMPARE(window.lblStatus->text(), full);
    }

    void checkCancelAnswersTheCancelState() {
        frmMorvaneQt window(Services());
        // Starts as true, so the false below must have been written by the call and is not just
        // the value it began with.
        bool answer = true;
        window.Form().m_Morvane_checkCancel(answer);
        QVERIFY(!answer);
        // Nothing is running, but the click is remembered all the same, and the next question is
        // answered with true.
        window.cmdCancel->click();
        window.Form().m_Morvane_checkCancel(answer);
        QVERIFY(answer);
    }

    void modulePathsJoinWithOneSeparator() {
        // The join puts one separator between directory and name and does not look at how the
        // directory ends.
        QCOMPARE(frmMorvane::ModulePath(u"/home/u/out", u"modDbTblDefs.bas"), Text(u"/home/u/out/modDbTblDefs.bas"));
        // A directory that ends with the separator (the root) gives two in a row.
        QCOMPARE(frmMorvane::ModulePath(u"/", u"modDbQryDefs.bas"), Text(u"//modDbQryDefs.bas"));
    }

    void fileTypeTable_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("dialogFilter");
        // The filter holds a description and its patterns, parted by a bar, with semicolons
        // between patterns. The dialog wants one text with the patterns in brackets, parted by
        // blanks.
        QTest::newRow("1") << 1 << "MS Access database (*.mdb;*.accdb)|*.mdb;*.accdb"
                           << ".mdb"
                           << "MS Access database (*.mdb *.accdb)";
        QTest::newRow("2") << 2 << "JPEG (*.jpg)|*.jpg"
                           << ".jpg"
                           << "JPEG (*.jpg)";
        QTest::newRow("3") << 3 << "Textfile (*.txt)|*.txt"
                           << ".txt"
                           << "Textfile (*.txt)";
        QTest::newRow("4") << 4 << "MS Excel file (*.xls)|*.xls"
                           << ".xls"
                           << "MS Excel file (*.xls)";
        QTest::newRow("5") << 5 << "Visio XML Drawing (*.vdx)|*.vdx"
                           << ".vdx"
                           << "Visio XML Drawing (*.vdx)";
        QTest::newRow("6") << 6 << "XML file (*.xml)|*.xml"
                           << ".xml"
                           << "XML file (*.xml)";
        // Types outside 1 to 6 give an empty filter and extension, and not an error. This row and
        // the two below try both sides of the range.
        QTest::newRow("0 is none") << 0 << ""
                                   << ""
                                   << "";
        QTest::newRow("7 is none") << 7 << ""
                                   << ""
                                   << "";
        QTest::newRow("negative is none") << -1 << ""
                                          << ""
                                          << "";
    }
    void fileTypeTable() {
        QFETCH(int, type);
        QFETCH(QString, filter);
        QFETCH(QString, ext);
        QFETCH(QString, dialogFilter);
        QCOMPARE(QString::fromStdU16String(frmMorvane::FileFilter(type)), filter);
        QCOMPARE(QString::fromStdU16String(frmMorvane::FileDefaultExt(type)), ext);
        // The table's filter goes on through DialogNameFilter, so a row checks the two steps
        // together; an empty filter stays empty.
        QCOMPARE(frmMorvaneQt::DialogNameFilter(filter), dialogFilter);
    }

    void dialogFilterOfOtherForms_data() {
        QTest::addColumn<QString>("vb");
        QTest::addColumn<QString>("qt");
        // A description without patterns gets them added in brackets. One that already shows them,
        // as in the first table, does not get them twice.
        QTest::newRow("description without patterns") << "Databases|*.mdb"
                                                      << "Databases (*.mdb)";
        QTest::newRow("several patterns") << "Access|*.mdb;*.accdb"
                                          << "Access (*.mdb *.accdb)";
        // Four parts make two pairs, which come out joined by the two semicolons Qt puts between
        // filters.
        QTest::newRow("several pairs") << "A (*.a)|*.a|B|*.b"
                                       << "A (*.a);;B (*.b)";
        // With no second part the pattern becomes *, which matches any file name.
        QTest::newRow("pattern missing") << "Anything"
                                         << "Anything (*)";
    }
    void dialogFilterOfOtherForms() {
        QFETCH(QString, vb);
        QFETCH(QString, qt);
        QCOMPARE(frmMorvaneQt::DialogNameFilter(vb), qt);
    }

    void tracePrefixIsTheProgramNameWithoutExtension_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("plain") << "/usr/bin/morvane"
                               << "morvane";
        QTest::newRow("renamed with extension") << "/opt/tools/Morvane2.exe"
                                                << "Morvane2";
        // The cut is at the last dot, so my.tool.bin keeps its inner dot and gives my.tool.
        QTest::newRow("dots inside") << "/x/my.tool.bin"
                                     << "my.tool";
    }
    void tracePrefixIsTheProgramNameWithoutExtension() {
        QFETCH(QString, file);
        QFETCH(QString, prefix);
        QCOMPARE(QString::fromStdU16String(TracePrefixOf(file)), prefix);
    }

    void unhandledFailureNamesNumberSourceAndDescription() {
        const QString text = UnhandledFailureText(ErrRecord{91, u"modMain.Main", u"Object variable not set"});
        // The number, source and description are looked for one by one, so the wording around them
        // can change without breaking this test.
        QVERIFY(text.contains(QStringLiteral("91")));
        QVERIFY(text.contains(QStringLiteral("modMain.Main")));
        QVERIFY(text.contains(QStringLiteral("Object variable not set")));
    }
};

}  // namespace morvane

using morvane::WindowTest;
// The macro joins this name into a variable name, so it cannot carry a namespace; the using line
// above makes the short name known.
MORVANE_UI_SUITE(WindowTest);
#include "WindowTest.moc"
