#pragma once
// The password dialog of the Qt window: the prompt, the problem with the last password ("Not a
// valid password."), a masked field and OK / Cancel.

#include <QDialog>

#include "ui/IMorvaneView.h"

class QLabel;
class QLineEdit;

namespace morvane {

class CPasswordDialog final : public QDialog {
    Q_OBJECT
public:
    // The longest password the field takes (ACE's limit; Jet's is shorter).
    static constexpr int kMaxLength = 255;

    CPasswordDialog(const PasswordRequest& request, QWidget* parent);

    // Shows the dialog modally; true for OK, with the typed password in password. The field is
    // cleared and its text wiped before this returns.
    bool Ask(Secret& password);

    QLabel* lblPrompt = nullptr;
    QLabel* lblProblem = nullptr;
    QLineEdit* txtPassword = nullptr;
};

}  // namespace morvane
