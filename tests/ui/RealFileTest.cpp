// Full runs of the window on real Access files through the Jet reader: the example database
// of the build (made by the Jet writer) and a file made by Access itself.
#include <QFile>
#include <QPushButton>
#include <QTest>

#include "UiTestSupport.h"
#include "diagnostics/modDbgTraceIf.h"
#include "diagnostics/modToolDbg.h"
#include "support/TempDir.h"
#include "ui/qt/CInfoListView.h"
#include "ui/qt/frmMorvaneQt.h"
#include "ui/qt/modMain.h"

namespace morvane {

namespace {

QStringList NonEmptyLines(const std::string& bytes) {
    QStringList lines;
    for (const QString& line :
         QString::fromLatin1(bytes.data(), qsizetype(bytes.size())).split(QStringLiteral("\r\n"))) {
        if (!line.isEmpty()) lines << line;
    }
    return lines;
}

}  // namespace

class RealFileTest : public QObject {
    Q_OBJECT
private slots:
    // Error traces of a run reach the list, so a failure shows its cause.
    void initTestCase() {
        InitLogs();
        DbgInit(CreateDefaultDebug(), u"ui_tests", false, false);
    }
    void cleanupTestCase() { DbgReset(); }

    void runOnARealDatabase_data() {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QStringList>("tableLines");
        QTest::addColumn<QStringList>("queryLines");
        QTest::newRow("example database")
            << QStringLiteral(MORVANE_BINARY_DIR "/examples/example.mdb")
            << QStringList{QStringLiteral("As String = \"tblCustomer\""), QStringLiteral("Public Enum gt_")}
            << QStringList{QStringLiteral("As String = \"qryOrdersByCustomer\"")};
        // Its names carry no known prefix: both modules hold their header only.
        QTest::newRow("Access 2000 file without prefixed names")
            << QStringLiteral(MORVANE_ACCESS_FIXTURES "/jackcess/queryTestV2000.mdb") << QStringList() << QStringList();
    }
    void runOnARealDatabase() {
#ifndef MORVANE_HAVE_JET
        QSKIP("this build has no Jet reader (target morvane_jet)");
#else
        QFETCH(QString, database);
        QFETCH(QStringList, tableLines);
        QFETCH(QStringList, queryLines);
        QVERIFY2(QFile::exists(database), qPrintable(database));
        testkit::TempDir temp;
        MorvaneQtServices services;
        services.Engine = CreateSchemaEngine();
        services.ProgramDir = QString::fromStdString(temp.Native());
        frmMorvaneQt window(std::move(services));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        gDbPath = database.toStdU16String();
        window.cmdRun->setEnabled(true);
        window.cmdRun->click();
        gDbPath.clear();
        // MORVANE_UI_SCREENSHOT=<file.png> keeps a picture of the window after the first run.
        if (const QString shot = qEnvironmentVariable("MORVANE_UI_SCREENSHOT"); !shot.isEmpty()) {
            QTest::qWait(500);  // let the directory list finish reading
            if (QString(QTest::currentDataTag()) == QStringLiteral("example database")) window.grab().save(shot);
        }

        const QString shown = window.InfoLines().mid(0, 5).join(QLatin1Char('\n'));
        QVERIFY2(temp.Exists("modDbTblDefs.bas"), qPrintable(shown));
        QVERIFY2(temp.Exists("modDbQryDefs.bas"), qPrintable(shown));
        QCOMPARE(window.Form().Generator()->LastRunError(), 0);
        const QString tbl = QString::fromLatin1(temp.ReadFile("modDbTblDefs.bas"));
        const QString qry = QString::fromLatin1(temp.ReadFile("modDbQryDefs.bas"));
        QVERIFY(tbl.contains(QStringLiteral("modDbTblDefs")));
        QVERIFY(qry.contains(QStringLiteral("modDbQryDefs")));
        for (const QString& line : tableLines) QVERIFY2(tbl.contains(line), qPrintable(line));
        for (const QString& line : queryLines) QVERIFY2(qry.contains(line), qPrintable(line));

        // The list shows exactly the generated text, in the order written.
        QStringList listLines;
        for (const QString& line : window.InfoLines()) {
            if (!line.isEmpty()) listLines << line;
        }
        QCOMPARE(listLines,
                 NonEmptyLines(temp.ReadFile("modDbTblDefs.bas")) + NonEmptyLines(temp.ReadFile("modDbQryDefs.bas")));
#endif
    }
};

}  // namespace morvane

using morvane::RealFileTest;
MORVANE_UI_SUITE(RealFileTest);
#include "RealFileTest.moc"
