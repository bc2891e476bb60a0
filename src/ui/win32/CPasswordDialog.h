#pragma once
// The password dialog of the Win32 window: a dialog box ("#32770") made from a template in
// memory, with the prompt, the problem with the last password ("Not a valid password."), a
// masked edit box (ES_PASSWORD) and OK / Cancel.

#include <windows.h>

#include "ui/IMorvaneView.h"

namespace morvane::win32 {

// The dialog's control ids (OK and Cancel are IDOK and IDCANCEL).
enum PasswordDialogId : int {
    kIdPasswordPrompt = 300,
    kIdPasswordProblem,
    kIdPasswordEdit,
};

// The longest password the box takes (ACE's limit; Jet's is shorter).
inline constexpr int kMaxPasswordLength = 255;

// Shows the dialog modally over owner; true for OK, with the typed password in password. The
// box is emptied and the text read from it wiped before the dialog ends.
bool AskPasswordDialog(HWND owner, const PasswordRequest& request, Secret& password);

}  // namespace morvane::win32
