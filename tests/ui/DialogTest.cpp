// The window's dialogs, answered from a timer through Qt's own widgets: the file dialog behind
// Open (and SelectFile's modes), and the locked-file question.
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QApplication>

#include "UiTestSupport.h"
#include "support/MemorySchema.h"
#include "support/TempDir.h"
#include "ui/qt/CInfoListView.h"
#include "ui/qt/CStatusLabel.h"
#include "ui/qt/CPasswordDialog.h"
#include "ui/qt/frmMorvaneQt.h"
#include "ui/qt/modMain.h"

namespace morvane {

namespace {

QFileDialog* AsFileDialog(QWidget* w) { return qobject_cast<QFileDialog*>(w); }
// The dialog's OK, with its checks (QFileDialog::accept is public only as QDialog's).
void Accept(QFileDialog* dialog) { static_cast<QDialog*>(dialog)->accept(); }
// Types the path into the dialog's file name box, as a user does, and presses OK.
void Choose(QFileDialog* dialog, const QString& path) {
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit);
    edit->setText(path);
    Accept(dialog);
}

}  // namespace

class DialogTest : public QObject {
    Q_OBJECT

    static MorvaneQtServices Services() {
        MorvaneQtServices services;
        services.Engine = std::make_shared<testkit::MemoryEngine>(std::make_shared<testkit::MemoryDatabase>());
        return services;
    }

private slots:
    void init() { gDbPath.clear(); }

    void openChoosesTheDatabase() {
        testkit::TempDir temp;
        temp.WriteFile("first.mdb", "x");
        temp.WriteFile("second.mdb", "x");
        const QString first = QString::fromStdString(temp.NativePath("first.mdb"));
        const QString second = QString::fromStdString(temp.NativePath("second.mdb"));
        frmMorvaneQt window(Services());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // Cancel before any choice: nothing changes.
        QString title;
        QStringList filters;
        QString suffix;
        QFileDialog::FileMode mode = QFileDialog::AnyFile;
        QFileDialog::AcceptMode accept = QFileDialog::AcceptSave;
        bool ownDialog = false;
        {
            uitest::ModalAnswer answer([&](QWidget* w) {
                QFileDialog* dialog = AsFileDialog(w);
                QVERIFY(dialog);
                ownDialog = dialog == window.cdlDialog && dialog->testOption(QFileDialog::DontUseNativeDialog);
                title = dialog->windowTitle();
                filters = dialog->nameFilters();
                suffix = dialog->defaultSuffix();
                mode = dialog->fileMode();
                accept = dialog->acceptMode();
                dialog->reject();
            });
            window.cmdOpen->click();
            QVERIFY(answer.Answered());
        }
        QCOMPARE(title, QStringLiteral("Open database"));
        QCOMPARE(filters, QStringList{"MS Access database (*.mdb *.accdb)"});
        QCOMPARE(suffix, QStringLiteral("mdb"));
        QCOMPARE(mode, QFileDialog::ExistingFile);
        QCOMPARE(accept, QFileDialog::AcceptOpen);
        QVERIFY(ownDialog);
        QVERIFY(window.cdlDialog == nullptr);  // gone once closed
        QCOMPARE(window.txtDb->text(), QStringLiteral("..."));
        QVERIFY(gDbPath.empty());
        QVERIFY(!window.cmdRun->isEnabled());
        QCOMPARE(window.InfoLines(), QStringList());
        QCOMPARE(window.focusWidget(), window.txtDb);

        // A choice sets the text box, its tool tip, the shared path, and enables Run.
        {
            uitest::ModalAnswer answer([&](QWidget* w) { Choose(AsFileDialog(w), first); });
            window.cmdOpen->click();
            QVERIFY(answer.Answered());
        }
        QCOMPARE(window.txtDb->text(), first);
        QCOMPARE(window.txtDb->toolTip(), first);
        QCOMPARE(QString::fromStdU16String(gDbPath), first);
        QVERIFY(window.cmdRun->isEnabled());

        // The next dialog starts with that file preset, its name selected so that typing
        // replaces it; cancelling it keeps the first choice. A completer pop-up that is open
        // when the dialog goes goes with it. (Checks inside the answer only record: the
        // dialog must close whatever they find.)
        QStringList preset;
        QString nameText;
        QString nameSelected;
        QPointer<QWidget> popup;
        bool popupShown = false;
        {
            uitest::ModalAnswer answer([&](QWidget* w) {
                QFileDialog* dialog = AsFileDialog(w);
                preset = dialog->selectedFiles();
                if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
                    (void)QTest::qWaitFor([name] { return name->hasSelectedText(); }, 2000);
                    nameText = name->text();
                    nameSelected = name->selectedText();
                    if (name->completer() != nullptr) {
                        name->completer()->complete();
                        popup = static_cast<QWidget*>(name->completer()->popup());
                        popupShown = popup && popup->isVisible();
                    }
                }
                dialog->reject();
            });
            window.cmdOpen->click();
            QVERIFY(answer.Answered());
        }
        QCOMPARE(preset, QStringList{first});
        QVERIFY(!nameText.isEmpty());
        QCOMPARE(nameSelected, nameText);
        QVERIFY(popupShown);
        QVERIFY(!popup || !popup->isVisible());
        QCOMPARE(window.txtDb->text(), first);
        QCOMPARE(QString::fromStdU16String(gDbPath), first);
        QVERIFY(window.cmdRun->isEnabled());

        // Another choice, typed over the preset, replaces it.
        QString typed;
        {
            uitest::ModalAnswer answer([&](QWidget* w) {
                QFileDialog* dialog = AsFileDialog(w);
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (name == nullptr) {
                    dialog->reject();
                    return;
                }
                // A person's keys go to the field once it has the focus.
                (void)QTest::qWaitFor([name] { return name->hasSelectedText() && name->hasFocus(); }, 2000);
                QTest::keyClicks(name, second);
                typed = name->text();
                if (typed == second) {
                    static_cast<QDialog*>(dialog)->accept();
                } else {
                    dialog->reject();
                }
            });
            window.cmdOpen->click();
            QVERIFY(answer.Answered());
        }
        QCOMPARE(typed, second);
        QCOMPARE(QString::fromStdU16String(gDbPath), second);

        // A file that vanished after it was chosen: Run stays enabled, and a run says why nothing
        // happened.
        QVERIFY(QFile::remove(second));
        QVERIFY(window.cmdRun->isEnabled());
        window.cmdRun->click();
        QCOMPARE(window.InfoLines(), QStringList{QStringLiteral("Database could not be opened: ") + second});
        QVERIFY(window.lstInfo->isEnabled());
    }

    // The dialog insists on an existing file: a typed name that does not exist is not taken.
    void dialogRefusesAMissingFile() {
        testkit::TempDir temp;
        frmMorvaneQt window(Services());
        const QString missing = QString::fromStdString(temp.NativePath("missing.mdb"));
        QString warning;
        uitest::ModalAnswer warnings([&](QWidget* w) {
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                warning = box->text();
                box->accept();
            }
        });
        warnings.Repeat();
        bool stillOpen = false;
        uitest::ModalAnswer answer([&](QWidget* w) {
            auto* dialog = AsFileDialog(w);
            Choose(dialog, missing);  // warns and stays open
            stillOpen = dialog->isVisible();
            dialog->reject();
        });
        const Text result = window.Form().SelectFile(1, u"Open database", 1, Text(), Text());
        QVERIFY(answer.Answered());
        QVERIFY(stillOpen);
        QVERIFY(warning.contains(QStringLiteral("missing.mdb")));
        QVERIFY(result.empty());
    }

    void selectFileModes() {
        testkit::TempDir temp;
        temp.WriteFile("a.txt", "x");
        const QString file = QString::fromStdString(temp.NativePath("a.txt"));
        frmMorvaneQt window(Services());

        // A mode that shows nothing gives the previous choice: none yet.
        QVERIFY(window.Form().SelectFile(1, u"t", 3, Text(), Text()).empty());

        // An unknown file type: no filter, no default extension. The initial directory is used.
        QStringList filters{"unset"};
        QString suffix{"unset"};
        QString directory;
        {
            uitest::ModalAnswer answer([&](QWidget* w) {
                auto* dialog = AsFileDialog(w);
                filters = dialog->nameFilters();
                suffix = dialog->defaultSuffix();
                directory = dialog->directory().absolutePath();
                Choose(dialog, file);
            });
            const Text chosen = window.Form().SelectFile(
                99, u"Pick", 1, QString::fromStdString(temp.Native()).toStdU16String(), Text());
            QVERIFY(answer.Answered());
            QCOMPARE(QString::fromStdU16String(chosen), file);
        }
        QVERIFY(filters.isEmpty() || filters == QStringList{QStringLiteral("All Files (*)")});
        QVERIFY(suffix.isEmpty());
        QCOMPARE(directory, QString::fromStdString(temp.Native()));

        QCOMPARE(QString::fromStdU16String(window.Form().SelectFile(1, u"t", 0, Text(), Text())), file);

        // Save mode: the default file name is preset (and stays the dialog's file name even
        // when the dialog is cancelled).
        QStringList preset;
        QFileDialog::AcceptMode accept = QFileDialog::AcceptOpen;
        {
            uitest::ModalAnswer answer([&](QWidget* w) {
                preset = AsFileDialog(w)->selectedFiles();
                accept = AsFileDialog(w)->acceptMode();
                AsFileDialog(w)->reject();
            });
            QVERIFY(window.Form().SelectFile(3, u"Save", 2, Text(), file.toStdU16String()).empty());
            QVERIFY(answer.Answered());
        }
        QCOMPARE(preset, QStringList{file});
        QCOMPARE(accept, QFileDialog::AcceptSave);
    }

    // The password dialog: the prompt and the problem as the logic asks, a masked field, OK
    // gives what was typed (and leaves the field empty), Cancel and Esc give nothing.
    void passwordDialog() {
        frmMorvaneQt window(Services());
        PasswordRequest request{u"Morvane", u"The database /x/db.mdb is protected by a password.",
                                u"Not a valid password.", u"/x/db.mdb"};
        QString prompt;
        QString problem;
        bool problemShown = false;
        QLineEdit::EchoMode echo = QLineEdit::Normal;
        QLineEdit* field = nullptr;
        {
            uitest::ModalAnswer answer([&](QWidget* w) {
                auto* dialog = qobject_cast<CPasswordDialog*>(w);
                QVERIFY(dialog);
                prompt = dialog->lblPrompt->text();
                problem = dialog->lblProblem->text();
                problemShown = dialog->lblProblem->isVisibleTo(dialog);
                echo = dialog->txtPassword->echoMode();
                field = dialog->txtPassword;
                QTest::keyClicks(dialog->txtPassword, QStringLiteral("Zq7-qt-"));
                dialog->txtPassword->insert(QStringLiteral("\u00e9"));  // typed keys are ASCII only
                QTest::keyClick(dialog->txtPassword, Qt::Key_Return);
            });
            Secret password;
            QVERIFY(window.AskPassword(request, password));
            QVERIFY(answer.Answered());
            QCOMPARE(QString::fromUtf8(password.Utf8().data(), static_cast<qsizetype>(password.Size())),
                     QStringLiteral("Zq7-qt-\u00e9"));
        }
        QCOMPARE(prompt, QStringLiteral("The database /x/db.mdb is protected by a password."));
        QCOMPARE(problem, QStringLiteral("Not a valid password."));
        QVERIFY(problemShown);
        QCOMPARE(echo, QLineEdit::Password);

        request.Problem.clear();
        for (const bool escape : {false, true}) {
            uitest::ModalAnswer answer([&](QWidget* w) {
                auto* dialog = qobject_cast<CPasswordDialog*>(w);
                QVERIFY(dialog);
                problemShown = dialog->lblProblem->isVisibleTo(dialog);
                QTest::keyClicks(dialog->txtPassword, QStringLiteral("Zq7-cancelled"));
                if (escape) {
                    QTest::keyClick(dialog, Qt::Key_Escape);
                } else {
                    dialog->reject();
                }
            });
            Secret password;
            QVERIFY(!window.AskPassword(request, password));
            QVERIFY(answer.Answered());
            QVERIFY(password.Empty());
            QVERIFY(!problemShown);
        }
    }

    // A run on a protected database asks in the dialog, opens with what was typed, and shows the
    // password nowhere in the window.
    void runAsksForThePassword() {
        testkit::TempDir temp;
        temp.WriteFile("db.mdb", "x");
        auto db = std::make_shared<testkit::MemoryDatabase>();
        db->AddTable(u"tblCustomer").AddField(u"strName");
        auto engine = std::make_shared<testkit::MemoryEngine>(db);
        engine->Password = "Zq7-qt-run";
        MorvaneQtServices services;
        services.Engine = engine;
        services.ProgramDir = QString::fromStdString(temp.Native());
        frmMorvaneQt window(services);
        gDbPath = Utf8ToText(temp.NativePath("db.mdb"));
        window.cmdRun->setEnabled(true);
        // Each dialog is answered once it is up (the second may lie where the first lay, so it
        // is told apart by being shown, not by its address).
        int asked = 0;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<CPasswordDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || !dialog->isVisible()) return;
            ++asked;
            QTest::keyClicks(dialog->txtPassword,
                             asked == 1 ? QStringLiteral("Zq7-wrong") : QStringLiteral("Zq7-qt-run"));
            dialog->accept();
        });
        poll.start(10);
        window.cmdRun->click();
        poll.stop();
        QCOMPARE(asked, 2);
        QCOMPARE(engine->GivenPasswords, (std::vector<std::string>{"", "Zq7-wrong", "Zq7-qt-run"}));
        QVERIFY(temp.ReadFile("modDbTblDefs.bas").find("TDEF_Customer") != std::string::npos);
        for (const QString& line : window.InfoLines())
            QVERIFY2(!line.contains(QStringLiteral("Zq7")), qPrintable(line));
        QVERIFY(!window.lblStatus->FullText().contains(QStringLiteral("Zq7")));
        QVERIFY2(window.lblStatus->FullText().startsWith(QStringLiteral("Done")),
                 qPrintable(window.lblStatus->FullText()));
    }

    void lockedFileQuestion_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("answer");
        QTest::newRow("Abort") << int(QMessageBox::Abort) << kVbAbort;
        QTest::newRow("Retry") << int(QMessageBox::Retry) << kVbRetry;
        QTest::newRow("Ignore") << int(QMessageBox::Ignore) << kVbIgnore;
        QTest::newRow("Esc is Abort") << -1 << kVbAbort;
    }
    void lockedFileQuestion() {
        QFETCH(int, button);
        QFETCH(int, answer);
        frmMorvaneQt window(Services());
        QString text;
        QString title;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        uitest::ModalAnswer answerer([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            QVERIFY(box);
            text = box->text();
            title = box->windowTitle();
            icon = box->icon();
            buttons = box->standardButtons();
            defaultButton = box->standardButton(box->defaultButton());
            if (button < 0) {
                QTest::keyClick(box, Qt::Key_Escape);
            } else {
                box->button(QMessageBox::StandardButton(button))->click();
            }
        });
        const int result = window.Form().AbortRetryIgnore(u"File /tmp/x/modDbQryDefs.bas is locked!", u"Morvane");
        QVERIFY(answerer.Answered());
        QCOMPARE(result, answer);
        QCOMPARE(text, QStringLiteral("File /tmp/x/modDbQryDefs.bas is locked!"));
        QCOMPARE(title, QStringLiteral("Morvane"));
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(buttons, QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore);
        QCOMPARE(defaultButton, QMessageBox::Abort);
    }
};

}  // namespace morvane

using morvane::DialogTest;
MORVANE_UI_SUITE(DialogTest);
#include "DialogTest.moc"
