// Runs driven through the real window with an in-memory database: the list and the module
// files, Cancel, two runs, the locked-file question, and the window's own rules during a run.
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "UiTestSupport.h"
#include "diagnostics/modDbgTraceIf.h"
#include "diagnostics/modToolDbg.h"
#include "platform/FileSystem.h"
#include "support/FaultyFileSystem.h"
#include "support/HostDoubles.h"
#include "support/MemorySchema.h"
#include "support/TempDir.h"
#include "ui/qt/CInfoListView.h"
#include "ui/qt/CStatusLabel.h"
#include "ui/qt/frmMorvaneQt.h"
#include "ui/qt/modMain.h"

namespace morvane {

namespace {

// Both sides of the list comparisons pass through here, so blank spacing lines and the empty piece
// that split leaves after a final line break do not count. Order and duplicates are kept and still
// have to match.
QStringList NonEmpty(const QStringList& lines) {
    QStringList out;
    for (const auto& line : lines) {
        if (!line.isEmpty()) out << line;
    }
    return out;
}

// Latin-1 turns each byte into one character, so no byte sequence can fail to decode, and the
// explicit size keeps text after a zero byte. A text that ends in a line break yields one extra
// empty string: "a\r\n" gives "a" and "".
QStringList FileLines(const std::string& bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())).split(QStringLiteral("\r\n"));
}

// The tests search the modules for these names: two tables and a query with known prefixes, one
// table without, and a parameter whose brackets must be gone in the output. Changing a name here
// means changing the searches.
std::shared_ptr<testkit::MemoryDatabase> SmallDatabase() {
    auto db = std::make_shared<testkit::MemoryDatabase>();
    auto& customer = db->AddTable(u"tblCustomer");
    customer.AddField(u"lngCustomerId");
    customer.AddField(u"strName");
    db->AddTable(u"Customers").AddField(u"Id");  // no known prefix: not written
    auto& order = db->AddTable(u"tblOrder");
    order.AddField(u"lngOrderId");
    order.AddField(u"dtmOrdered");
    auto& query = db->AddQuery(u"qryOpenOrders");
    query.AddField(u"lngOrderId");
    query.AddParameter(u"[Since]");
    return db;
}

// Numbers are padded to five digits, so 200 tables run from tblT00000 to tblT00199 and a search
// for "T00199" finds the last table and no other. Tests use that to tell a complete walk from a
// cancelled one. With tables at 0 just the two queries remain.
std::shared_ptr<testkit::MemoryDatabase> ManyTables(int tables, int fields) {
    auto db = std::make_shared<testkit::MemoryDatabase>();
    for (int t = 0; t < tables; ++t) {
        auto& table = db->AddTable(u"tblT" + QString::number(t).rightJustified(5, QLatin1Char('0')).toStdU16String());
        for (int f = 0; f < fields; ++f) table.AddField(u"fld" + QString::number(f).toStdU16String());
    }
    db->AddQuery(u"qryFirst").AddField(u"a");
    db->AddQuery(u"qrySecond").AddField(u"b");
    return db;
}

// A window that writes into a temporary directory and reads the given database for any path.
struct RunFixture {
    explicit RunFixture(std::shared_ptr<testkit::MemoryDatabase> db, std::shared_ptr<IFileSystem> files = {})
        : Engine(std::make_shared<testkit::MemoryEngine>(std::move(db))) {
        // The content is no database; the schema comes from the memory engine. The file gives the
        // path something real on disk.
        temp.WriteFile("db.mdb", "stand-in");
        MorvaneQtServices services;
        services.Engine = Engine;
        services.Files = std::move(files);
        services.Clock = std::make_shared<testkit::FixedClock>();
        services.ProgramDir = QString::fromStdString(temp.Native());
        Window = std::make_unique<frmMorvaneQt>(std::move(services));
        // Run takes its database from this global, not from the window, so it must be set before
        // the click. It outlives the fixture, which is why init() empties it between tests.
        gDbPath = temp.Path("db.mdb");
        Window->cmdRun->setEnabled(true);  // as Open leaves it for an existing file
        Window->show();
    }
    // Reads the disk at each call, so after a second run this returns the second run's text. Qry()
    // works the same way.
    [[nodiscard]] std::string Tbl() const { return temp.ReadFile("modDbTblDefs.bas"); }
    [[nodiscard]] std::string Qry() const { return temp.ReadFile("modDbQryDefs.bas"); }

    // Members are destroyed in reverse order: the window goes first, then the engine, and the
    // directory the window writes to goes last. Keep this order when adding members.
    testkit::TempDir temp;
    std::shared_ptr<testkit::MemoryEngine> Engine;
    std::unique_ptr<frmMorvaneQt> Window;
};

}  // namespace

// The tests rest on one property of Run: click() returns when the run is over, and the run
// processes events while it works. A timer started before the click therefore fires inside the
// run, where its lambda can press buttons or sample the window's state. Checks after click() see
// the finished run.
class RunTest : public QObject {
    Q_OBJECT
private slots:
    // Without this setup the failed-open test would have no error trace to find in the list.
    void initTestCase() {
        InitLogs();
        DbgInit(CreateDefaultDebug(), u"ui_tests", false, false);
    }
    void cleanupTestCase() { DbgReset(); }
    // Qt Test calls this before each test function and each data row, so a path left by one test
    // cannot reach the next.
    void init() { gDbPath.clear(); }

    // A full run: the list shows the generated text of both modules, which are written to the
    // directory of the directory list.
    void fullRunFillsTheListAndWritesBothModules() {
        RunFixture f(SmallDatabase());
        f.Window->cmdRun->click();

        const std::string tbl = f.Tbl();
        const std::string qry = f.Qry();
        // The constant lines of the table and its field, in the column layout.
        const auto constLine = [](const std::string& name, const std::string& value) {
            // "Public Const " takes 13 characters and the type starts after 60, so the padding is
            // 47 minus the name: 34 spaces for TDEF_Customer, 20 for TDEF_Customer_lngCustomerId.
            // A name over 47 characters would wrap the unsigned subtraction. The line breaks at
            // both ends make the search match a whole line.
            return "\r\nPublic Const " + name + std::string(60 - 13 - name.size(), ' ') + "As String = \"" + value +
                   "\"\r\n";
        };
        QVERIFY(tbl.find(constLine("TDEF_Customer", "tblCustomer")) != std::string::npos);
        QVERIFY(tbl.find(constLine("TDEF_Customer_lngCustomerId", "lngCustomerId")) != std::string::npos);
        // The unprefixed table must leave no value behind. tblCustomer cannot match by accident,
        // as it has no "s" before the closing quote.
        QVERIFY(tbl.find("Customers\"") == std::string::npos);
        QVERIFY(qry.find("qryOpenOrders") != std::string::npos);
        QVERIFY(qry.find("_P_Since") != std::string::npos);

        const QStringList list = f.Window->InfoLines();
        // The table module's text comes before the query module's, so this checks the order of the
        // two walks as well as their content.
        QCOMPARE(NonEmpty(list), NonEmpty(FileLines(tbl) + FileLines(qry)));
        QVERIFY(f.Window->lstInfo->isEnabled());
        QVERIFY(f.Window->Form().Generator() != nullptr);
        QCOMPARE(f.Window->Form().Generator()->TblDefsPath(), f.temp.Path("modDbTblDefs.bas"));
        QCOMPARE(f.Window->Form().Generator()->QryDefsPath(), f.temp.Path("modDbQryDefs.bas"));
        // Exactly one entry: a run opens its database once.
        QCOMPARE(f.Engine->OpenedPaths, std::vector<Text>{f.temp.Path("db.mdb")});
    }

    // Once Run has returned and the window is idle, the finished run's database is closed; the
    // generator keeps its outcome, and the next Run opens the file again.
    void aFinishedRunLetsGoOfItsDatabaseWhenIdle() {
        // The test keeps its own pointer to the database so it can read CloseCount while the
        // window works with the same object.
        auto db = SmallDatabase();
        RunFixture f(db);
        f.Window->cmdRun->click();
        const CDbMorvane* generator = f.Window->Form().Generator();
        QVERIFY(generator != nullptr);
        // No event has been processed since click() returned, so the database is still open here.
        // The QTRY check below runs the event loop while it waits, which gives the window its idle
        // moment.
        QVERIFY(generator->IsOpen());
        QCOMPARE(db->CloseCount, 0);
        QTRY_VERIFY(!generator->IsOpen());
        QCOMPARE(db->CloseCount, 1);
        QCOMPARE(f.Window->Form().Generator(), generator);
        QCOMPARE(generator->Outcome().State, RunState::Written);

        f.Window->cmdRun->click();
        QCOMPARE(f.Engine->OpenedPaths.size(), std::size_t{2});
        QCOMPARE(f.Window->Form().Generator()->Outcome().State, RunState::Written);
        QTRY_COMPARE(db->CloseCount, 2);
    }

    // The list is disabled while the run is on, the buttons are not.
    void onlyTheListIsDisabledDuringARun() {
        RunFixture f(ManyTables(5, 2));
        // Each flag starts at the opposite of what is expected, so the test also fails if the
        // timer never fires during the run.
        bool listEnabled = true;
        bool buttonsEnabled = false;
        bool progressShown = false;
        // A zero timer waits for the next event processing, which happens inside the run started
        // below. With the window as context, the lambda is dropped if the window is destroyed
        // first.
        QTimer::singleShot(0, f.Window.get(), [&] {
            progressShown =
                f.Window->prgRun->isVisible() && f.Window->prgRun->format().startsWith(QStringLiteral("tables "));
            listEnabled = f.Window->lstInfo->isEnabled();
            buttonsEnabled = f.Window->cmdRun->isEnabled() && f.Window->cmdOpen->isEnabled() &&
                             f.Window->cmdCancel->isEnabled() && f.Window->Form().RunInProgress();
        });
        f.Window->cmdRun->click();
        QVERIFY(!listEnabled);
        QVERIFY(buttonsEnabled);
        QVERIFY(progressShown);
        // Once the run is over the progress bar gives way to the status label.
        QVERIFY(!f.Window->prgRun->isVisible());
        QVERIFY(f.Window->lblStatus->isVisible());
        QVERIFY2(f.Window->lblStatus->FullText().startsWith(QStringLiteral("Done")),
                 qPrintable(f.Window->lblStatus->FullText()));
        QVERIFY(f.Window->lstInfo->isEnabled());
        QVERIFY(!f.Window->Form().RunInProgress());
    }

    // Cancel during the table walk stops it after the current table; the query module is still
    // started. The next run is not affected.
    void cancelDuringARunAndTwoRunsAppending() {
        RunFixture f(ManyTables(200, 3));
        // 200 tables leave enough work after the first event processing for Cancel to land inside
        // the walk. The first table is then in the module and the last one is not.
        QTimer::singleShot(0, f.Window.get(), [&] { f.Window->cmdCancel->click(); });
        f.Window->cmdRun->click();
        QVERIFY(f.Window->Form().Generator()->LastRunCancelled());
        QVERIFY(f.Tbl().find("T00000") != std::string::npos);
        QVERIFY(f.Tbl().find("T00199") == std::string::npos);
        QVERIFY(f.temp.Exists("modDbQryDefs.bas"));
        QVERIFY(f.Window->lblStatus->isVisible());
        QVERIFY2(f.Window->lblStatus->FullText().startsWith(QStringLiteral("Cancelled: the modules in ") +
                                                            QString::fromStdString(f.temp.Native()) +
                                                            QStringLiteral(" are incomplete")),
                 qPrintable(f.Window->lblStatus->FullText()));
        // The list is not cleared between runs, so this count is also the index of the second
        // run's first line: after 40 lines, list.at(40) belongs to the second run.
        const qsizetype firstRunLines = f.Window->InfoLines().size();
        QVERIFY(firstRunLines > 0);

        f.Window->cmdRun->click();
        // A new run must drop the earlier cancel request, or it would stop as the first one did.
        QVERIFY(!f.Window->Form().CancelRequested());
        QVERIFY(!f.Window->Form().Generator()->LastRunCancelled());
        QVERIFY(f.Tbl().find("T00199") != std::string::npos);
        QVERIFY(f.temp.Exists("modDbTblDefs.basbak0"));

        // The second run's lines follow the first run's: its file actions, then its text.
        const QStringList list = f.Window->InfoLines();
        QVERIFY(list.size() > firstRunLines);
        QCOMPARE(list.at(firstRunLines),
                 QStringLiteral("Delete file ") + QString::fromStdU16String(f.temp.Path("modDbTblDefs.bas")));
        const QStringList second = list.mid(firstRunLines + 1);
        QVERIFY(second.contains(QStringLiteral("Delete file ") +
                                QString::fromStdU16String(f.temp.Path("modDbQryDefs.bas"))));
        // Lines about file actions are in the list but not in the modules, so they are taken out
        // before the comparison. The files now hold the second run's text alone.
        QStringList secondText;
        for (const auto& line : second) {
            if (!line.startsWith(QStringLiteral("Delete file ")) && !line.startsWith(QStringLiteral("Saved "))) {
                secondText << line;
            }
        }
        // The run ends with the backups it made.
        QCOMPARE(list.last(), QStringLiteral("Saved ") + QString::fromStdU16String(f.temp.Path("modDbQryDefs.bas")) +
                                  QStringLiteral(" as ") +
                                  QString::fromStdU16String(f.temp.Path("modDbQryDefs.basbak0")));
        QCOMPARE(NonEmpty(secondText), NonEmpty(FileLines(f.Tbl()) + FileLines(f.Qry())));
    }

    // A click on Run while a run is on the call stack is ignored; Open stays usable, and its
    // choice is for the next run.
    void runClickDuringARunIsIgnoredOpenStaysUsable() {
        RunFixture f(ManyTables(20, 2));
        f.temp.WriteFile("other.mdb", "stand-in");
        const QString other = QString::fromStdU16String(f.temp.Path("other.mdb"));
        const CDbMorvane* during = nullptr;
        // Opening the file dialog blocks in its own event loop, so the answer has to be set up
        // beforehand. A failed QVERIFY in here leaves just this callback, not the test; Answered()
        // is checked later for that reason.
        uitest::ModalAnswer chooser([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            QVERIFY(dialog);
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(other);
            // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so
            // the file dialog's own version still runs.
            static_cast<QDialog*>(dialog)->accept();
        });
        QTimer::singleShot(0, f.Window.get(), [&] {
            during = f.Window->Form().Generator();
            // This click is nested inside the outer one. An unchanged generator shows that no
            // second run was started.
            f.Window->cmdRun->click();
            QCOMPARE(f.Window->Form().Generator(), during);
            f.Window->cmdOpen->click();
        });
        f.Window->cmdRun->click();
        QVERIFY(during != nullptr);
        QVERIFY(chooser.Answered());
        QCOMPARE(f.Window->Form().Generator(), during);
        // Still one path: neither the nested Run click nor the new choice made the running
        // generator open anything else.
        QCOMPARE(f.Engine->OpenedPaths, std::vector<Text>{f.temp.Path("db.mdb")});
        QCOMPARE(NonEmpty(f.Window->InfoLines()), NonEmpty(FileLines(f.Tbl()) + FileLines(f.Qry())));
        QCOMPARE(QString::fromStdU16String(gDbPath), other);
        QCOMPARE(f.Window->txtDb->text(), other);

        f.Window->cmdRun->click();
        QCOMPARE(f.Engine->OpenedPaths.back(), other.toStdU16String());
    }

    // Closing during a run asks it to stop and closes the window once Run has returned.
    void closeDuringARunCancelsThenCloses() {
        RunFixture f(ManyTables(200, 3));
        bool visibleAfterClose = false;
        QTimer::singleShot(0, f.Window.get(), [&] {
            f.Window->close();
            // The window has to survive close() while Run is on the call stack. It is hidden by
            // the time the outer click returns, as checked below.
            visibleAfterClose = f.Window->isVisible();
        });
        f.Window->cmdRun->click();
        QVERIFY(visibleAfterClose);
        QVERIFY(f.Window->Form().CancelRequested());
        QVERIFY(f.Window->Form().Generator()->LastRunCancelled());
        QVERIFY(f.Tbl().find("T00199") == std::string::npos);
        QVERIFY(!f.Window->isVisible());
    }

    // A database that cannot be opened is named in the list, after the error trace of the
    // attempt; once the run is over, error traces no longer reach the list.
    void failedOpenIsShownWithItsErrorTrace() {
        auto db = SmallDatabase();
        RunFixture f(db);
        // The engine is shared with the window, so a fault set after construction still applies to
        // the coming run. The description given here must turn up in the trace line.
        f.Engine->FailOpen = testkit::Fault::Record(ErrRecord{3049, u"DAO.Workspace", u"Cannot open database."});
        f.Window->cmdRun->click();
        const QStringList list = f.Window->InfoLines();
        QCOMPARE(list.size(), 2);
        QVERIFY2(list[0].contains(QStringLiteral("CDbMorvane.Connection_Open")), qPrintable(list[0]));
        QVERIFY(list[0].contains(QStringLiteral("Cannot open database.")));
        QCOMPARE(list[1], QStringLiteral("Database could not be opened: ") + QString::fromStdU16String(gDbPath));
        QVERIFY(!f.temp.Exists("modDbTblDefs.bas"));

        DbgTraceError(u"Elsewhere.After", u"not during a run");
        QCOMPARE(f.Window->InfoLines().size(), 2);
    }

    // The first move of the old query module fails, which brings up the question. Retry repeats
    // the move, which now succeeds, so the old text becomes the backup and the new module is
    // written. Abort leaves the old file untouched and makes no backup. The table module is
    // written either way.
    void lockedModuleAnsweredRetryThenAbort() {
        for (const bool retry : {true, false}) {
            auto files = std::make_shared<testkit::FaultyFileSystem>(RealFileSystem());
            // For(1) limits the fault to a single move, so a retry goes through. The path filter
            // below keeps the table module out of it.
            files->Move.fault = testkit::Fault::Always(70).For(1);
            files->Move.pathContains = u"modDbQryDefs";
            RunFixture f(SmallDatabase(), files);
            // An old module must exist, otherwise there is nothing to move aside and no question.
            f.temp.WriteFile("modDbQryDefs.bas", "held by another program");
            QString text;
            QString title;
            uitest::ModalAnswer answer([&](QWidget* w) {
                auto* box = qobject_cast<QMessageBox*>(w);
                QVERIFY(box);
                text = box->text();
                title = box->windowTitle();
                box->button(retry ? QMessageBox::Retry : QMessageBox::Abort)->click();
            });
            f.Window->cmdRun->click();
            QVERIFY(answer.Answered());
            // One question per run: a successful retry must not ask again.
            QCOMPARE(answer.Count(), 1);
            QCOMPARE(text, QStringLiteral("File ") + QString::fromStdU16String(f.temp.Path("modDbQryDefs.bas")) +
                               QStringLiteral(" is locked!"));
            QCOMPARE(title, QStringLiteral("Morvane"));
            QVERIFY(f.Tbl().find("lngCustomerId") != std::string::npos);
            if (retry) {
                QCOMPARE(f.temp.ReadFile("modDbQryDefs.basbak0"), std::string("held by another program"));
                QVERIFY(f.Qry().find("qryOpenOrders") != std::string::npos);
            } else {
                QCOMPARE(f.Qry(), std::string("held by another program"));
                QVERIFY(!f.temp.Exists("modDbQryDefs.basbak0"));
            }
        }
    }

    // 200,000 reported lines: the event loop keeps running during the run (a repeating timer
    // keeps ticking), and the lines all reach the list. The margin is wide: the figures printed
    // are the measurement.
    void largeRunStaysResponsive() {
        // 2000 tables of 98 fields make 196,000 fields; with one line per table that is 198,000.
        // The check for 200,000 lines below therefore also counts the other lines written around
        // them.
        RunFixture f(ManyTables(2000, 98));
        QElapsedTimer clock;
        qint64 lastTick = 0;
        qint64 longestGap = 0;
        qint64 longestGapEnd = 0;
        int ticks = 0;
        QTimer ticker;
        ticker.setInterval(5);
        connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            // Keeps the longest pause between two ticks, with the run's start counting as the
            // first. Ticks at 5, 12 and 40 ms give gaps of 5, 7 and 28, so 28 is kept.
            if (now - lastTick > longestGap) {
                longestGap = now - lastTick;
                longestGapEnd = now;
            }
            lastTick = now;
            ++ticks;
        });
        clock.start();
        ticker.start();
        f.Window->cmdRun->click();
        ticker.stop();
        const qint64 runMs = clock.elapsed();
        // A freeze at the end of the run has no tick after it, so the time from the last tick to
        // the return of click() is counted too.
        longestGap = std::max(longestGap, runMs - lastTick);
        const qsizetype lines = f.Window->InfoLines().size();
        qInfo("200k run: %lld lines in %lld ms, %d timer ticks, longest gap between ticks %lld ms (ending at %lld ms)",
              static_cast<long long>(lines), static_cast<long long>(runMs), ticks, static_cast<long long>(longestGap),
              static_cast<long long>(longestGapEnd));
        QVERIFY(lines >= 200000);
        QVERIFY(ticks > 0);
        QVERIFY2(longestGap < 1000, "the window froze during the run");
    }

    // Cancel in the middle of a long table walk and of a long query walk (asked between the
    // fields of a query) ends the run soon after the click.
    void cancelIsServedQuicklyDuringAnyWalk_data() {
        QTest::addColumn<int>("tables");
        QTest::addColumn<int>("queries");
        // The second row has no tables, so the walk gets to the queries at once and Cancel falls
        // among their 20 times 10,000 fields rather than in a table walk.
        QTest::newRow("table walk") << 2000 << 0;
        QTest::newRow("query walk") << 0 << 20;
    }
    void cancelIsServedQuicklyDuringAnyWalk() {
        QFETCH(int, tables);
        QFETCH(int, queries);
        auto db = ManyTables(tables, 98);
        for (int q = 0; q < queries; ++q) {
            auto& query = db->AddQuery(u"qryQ" + QString::number(q).toStdU16String());
            for (int field = 0; field < 10000; ++field) query.AddField(u"f" + QString::number(field).toStdU16String());
        }
        RunFixture f(db);
        QElapsedTimer sinceCancel;
        // The delay lets the walk get well under way. The clock starts after the cancel click and
        // is read when Run returns, so it measures how long the run goes on after being asked to
        // stop.
        QTimer::singleShot(50, f.Window.get(), [&] {
            f.Window->cmdCancel->click();
            sinceCancel.start();
        });
        QElapsedTimer run;
        run.start();
        f.Window->cmdRun->click();
        // The timer stays invalid until the lambda starts it. A run that finishes within 50 ms is
        // reported here as too short, instead of giving a meaningless time below.
        QVERIFY2(sinceCancel.isValid(), "the run ended before Cancel was clicked");
        const qint64 cancelMs = sinceCancel.elapsed();
        qInfo("cancel served %lld ms after the click, %lld ms into the run (list: %lld lines)",
              static_cast<long long>(cancelMs), static_cast<long long>(run.elapsed() - cancelMs),
              static_cast<long long>(f.Window->InfoLines().size()));
        QVERIFY(f.Window->Form().Generator()->LastRunCancelled());
        QVERIFY2(cancelMs < 1000, "Cancel was not served");
    }
};

}  // namespace morvane

using morvane::RunTest;
// The class is declared in this source file, so the moc output with its meta-object code has to be
// included here, after the class.
MORVANE_UI_SUITE(RunTest);
#include "RunTest.moc"
