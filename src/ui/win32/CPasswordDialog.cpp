#include "ui/win32/CPasswordDialog.h"

#include <string>
#include <vector>

#include "ui/win32/Win32Text.h"

namespace morvane::win32 {

namespace {

// A dialog template in memory: DLGTEMPLATE, its menu, class, title and font, then one
// DLGITEMTEMPLATE per control, each on a DWORD boundary.
class DialogTemplate {
public:
    DialogTemplate(DWORD style, short width, short height, const wchar_t* title) {
        Dword(style | DS_SETFONT);
        Dword(0);  // extended style
        mCountAt = mWords.size();
        Word(0);  // the number of controls, set as they come
        Word(0);
        Word(0);
        Word(static_cast<WORD>(width));
        Word(static_cast<WORD>(height));
        Word(0);  // no menu
        Word(0);  // the standard dialog class
        Str(title);
        Word(8);  // the font's points
        Str(L"MS Shell Dlg");
    }
    // A control of a predefined class (0x0080 button, 0x0081 edit, 0x0082 static).
    void Control(WORD atom, int id, DWORD style, short x, short y, short width, short height, const wchar_t* text) {
        while (mWords.size() % 2 != 0) Word(0);
        Dword(style | WS_CHILD | WS_VISIBLE);
        Dword(0);
        Word(static_cast<WORD>(x));
        Word(static_cast<WORD>(y));
        Word(static_cast<WORD>(width));
        Word(static_cast<WORD>(height));
        Word(static_cast<WORD>(id));
        Word(0xFFFF);
        Word(atom);
        Str(text);
        Word(0);  // no creation data
        ++mWords[mCountAt];
    }
    [[nodiscard]] const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(mWords.data()); }

private:
    void Word(WORD w) { mWords.push_back(w); }
    void Dword(DWORD d) {
        Word(LOWORD(d));
        Word(HIWORD(d));
    }
    void Str(const wchar_t* text) {
        for (; *text != L'\0'; ++text) Word(static_cast<WORD>(*text));
        Word(0);
    }
    std::vector<WORD> mWords;
    std::size_t mCountAt = 0;
};

struct DialogState {
    const PasswordRequest* Request;
    Secret* Password;
};

// Empties the box and wipes what it held, read into room of the dialog's own.
void TakeTyped(HWND dialog, Secret* password) {
    wchar_t typed[kMaxPasswordLength + 1] = {};
    const int n = GetDlgItemTextW(dialog, kIdPasswordEdit, typed, kMaxPasswordLength + 1);
    if (password != nullptr && n > 0) {
        *password = Secret::FromText(TextView(reinterpret_cast<const char16_t*>(typed), static_cast<std::size_t>(n)));
    }
    SecureWipe(typed, sizeof typed);
    SetDlgItemTextW(dialog, kIdPasswordEdit, L"");
    SendDlgItemMessageW(dialog, kIdPasswordEdit, EM_EMPTYUNDOBUFFER, 0, 0);
}

INT_PTR CALLBACK PasswordProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        const auto* state = reinterpret_cast<const DialogState*>(lParam);
        SetWindowTextW(dialog, Wide(state->Request->Title));
        SetDlgItemTextW(dialog, kIdPasswordPrompt, Wide(state->Request->Prompt));
        SetDlgItemTextW(dialog, kIdPasswordProblem, Wide(state->Request->Problem));
        ShowWindow(GetDlgItem(dialog, kIdPasswordProblem), state->Request->Problem.empty() ? SW_HIDE : SW_SHOW);
        SendDlgItemMessageW(dialog, kIdPasswordEdit, EM_SETLIMITTEXT, kMaxPasswordLength, 0);
        SetFocus(GetDlgItem(dialog, kIdPasswordEdit));
        return FALSE;  // the focus is set
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (id != IDOK && id != IDCANCEL) break;
        auto* state = reinterpret_cast<DialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
        TakeTyped(dialog, id == IDOK && state != nullptr ? state->Password : nullptr);
        EndDialog(dialog, id);
        return TRUE;
    }
    default: break;
    }
    return FALSE;
}

}  // namespace

bool AskPasswordDialog(HWND owner, const PasswordRequest& request, Secret& password) {
    DialogTemplate tmpl(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 230, 92, L"");
    tmpl.Control(0x0082, kIdPasswordPrompt, SS_LEFT, 7, 7, 216, 24, L"");
    tmpl.Control(0x0082, kIdPasswordProblem, SS_LEFT, 7, 33, 216, 10, L"");
    tmpl.Control(0x0081, kIdPasswordEdit, WS_BORDER | WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL, 7, 47, 216, 14, L"");
    tmpl.Control(0x0080, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 119, 70, 50, 14, L"OK");
    tmpl.Control(0x0080, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 173, 70, 50, 14, L"Cancel");
    DialogState state{&request, &password};
    const INT_PTR answer = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), tmpl.Get(), owner, &PasswordProc,
                                                   reinterpret_cast<LPARAM>(&state));
    return answer == IDOK;
}

}  // namespace morvane::win32
