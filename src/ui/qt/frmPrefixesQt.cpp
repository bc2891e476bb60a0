// The prefixes dialog of the Qt window: the table and query prefixes of the chosen database, as
// lists separated by commas, saved in morvane.ini beside it.
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/qt/frmMorvaneQt.h"

namespace morvane {

bool frmMorvaneQt::ShowPrefixesDialog(PrefixesDialogRequest& request) {
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("frmPrefixes"));
    dialog.setWindowTitle(QStringLiteral("Prefixes"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* where = new QLabel(QStringLiteral("A table or query is written when its name starts with one of its prefixes "
                                            "(without letter case). Saved in\n") +
                                 QString::fromStdU16String(request.IniPath),
                             &dialog);
    where->setObjectName(QStringLiteral("lblWhere"));
    where->setWordWrap(true);
    where->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(where);
    auto* form = new QFormLayout;
    auto* tables = new QLineEdit(QString::fromStdU16String(request.Tables), &dialog);
    tables->setObjectName(QStringLiteral("txtTables"));
    tables->setPlaceholderText(QStringLiteral("tbl (built in)"));
    auto* queries = new QLineEdit(QString::fromStdU16String(request.Queries), &dialog);
    queries->setObjectName(QStringLiteral("txtQueries"));
    queries->setPlaceholderText(QStringLiteral("qry (built in)"));
    form->addRow(QStringLiteral("&Tables:"), tables);
    form->addRow(QStringLiteral("&Queries:"), queries);
    layout->addLayout(form);
    auto* hint = new QLabel(
        QStringLiteral("Several prefixes: separated by commas (tbl, tab). Empty: the built-in one."), &dialog);
    layout->addWidget(hint);
    auto* problem = new QLabel(QString::fromStdU16String(request.Problem), &dialog);
    problem->setObjectName(QStringLiteral("lblProblem"));
    problem->setStyleSheet(QStringLiteral("color: #b00000"));
    problem->setVisible(!request.Problem.empty());
    layout->addWidget(problem);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Save"));
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.resize(std::max(dialog.sizeHint().width(), 520), dialog.sizeHint().height());
    if (OnPrefixesDialog) {
        QTimer::singleShot(0, &dialog, [this, &dialog] { OnPrefixesDialog(dialog); });
    }
    if (dialog.exec() != QDialog::Accepted) return false;
    request.Tables = tables->text().toStdU16String();
    request.Queries = queries->text().toStdU16String();
    return true;
}

}  // namespace morvane
