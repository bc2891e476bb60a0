#include "ui/qt/CPasswordDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace morvane {

namespace {

QString ToQ(const Text& text) { return QString::fromStdU16String(text); }

}  // namespace

CPasswordDialog::CPasswordDialog(const PasswordRequest& request, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgPassword"));
    setWindowTitle(ToQ(request.Title));
    auto* layout = new QVBoxLayout(this);
    lblPrompt = new QLabel(ToQ(request.Prompt), this);
    lblPrompt->setWordWrap(true);
    layout->addWidget(lblPrompt);
    lblProblem = new QLabel(ToQ(request.Problem), this);
    lblProblem->setVisible(!request.Problem.empty());
    QFont bold = lblProblem->font();
    bold.setBold(true);
    lblProblem->setFont(bold);
    layout->addWidget(lblProblem);
    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPassword->setMaxLength(kMaxLength);
    txtPassword->setContextMenuPolicy(Qt::NoContextMenu);  // no copy of it to the clipboard
    layout->addWidget(txtPassword);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    txtPassword->setFocus();
}

bool CPasswordDialog::Ask(Secret& password) {
    const bool ok = exec() == QDialog::Accepted;
    // The field lets go of its text, so that this copy is its last holder and is wiped in place.
    QString typed = txtPassword->text();
    txtPassword->clear();
    if (ok) {
        password = Secret::FromText(
            TextView(reinterpret_cast<const char16_t*>(typed.constData()), static_cast<std::size_t>(typed.size())));
    }
    if (!typed.isEmpty() && !typed.isDetached()) typed = QString();  // shared still: not ours to wipe
    if (!typed.isEmpty()) SecureWipe(typed.data(), static_cast<std::size_t>(typed.size()) * sizeof(QChar));
    return ok;
}

}  // namespace morvane
