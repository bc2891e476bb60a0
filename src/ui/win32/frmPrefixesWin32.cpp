// The prefixes dialog of the Win32 window: the table and query prefixes of the chosen database,
// as lists separated by commas, saved in morvane.ini beside it. A modal window of its own with
// a local message loop (no dialog resource), disabling the main window while it is up.
#include "ui/win32/frmMorvaneWin32.h"

#include <commctrl.h>

#include <algorithm>
#include <functional>

#include "ui/win32/Win32Text.h"

namespace morvane::win32 {

namespace {

constexpr wchar_t kPrefixesClass[] = L"MorvanePrefixes";
enum : int { kIdTables = 201, kIdQueries, kIdProblem };

struct DialogState {
    bool Done = false;
    bool Accepted = false;
};

LRESULT CALLBACK PrefixesProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* state = reinterpret_cast<DialogState*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (message) {
    case WM_COMMAND:
        if (state != nullptr && HIWORD(wParam) == BN_CLICKED &&
            (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
            state->Accepted = LOWORD(wParam) == IDOK;
            state->Done = true;
        }
        return 0;
    case WM_CLOSE:
        if (state != nullptr) state->Done = true;
        return 0;
    case DM_GETDEFID: return MAKELRESULT(IDOK, DC_HASDEFID);
    default: break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

void RegisterPrefixesClass() {
    static bool registered = false;
    if (registered) return;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = PrefixesProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kPrefixesClass;
    RegisterClassExW(&wc);
    registered = true;
}

// The two edit fields of the dialog.
struct PrefixesFields {
    HWND Tables = nullptr;
    HWND Queries = nullptr;
};

// The dialog's controls, laid out in the client area the window got, from its left and right
// edges; px gives pixels for twips.
PrefixesFields CreatePrefixesControls(HWND dialog, HFONT font, const std::function<int(int)>& px,
                                      const PrefixesDialogRequest& request) {
    RECT client{};
    GetClientRect(dialog, &client);
    const int right = client.right - px(150);
    const int left = px(150);
    const auto child = [&](const wchar_t* cls, const Text& text, DWORD childStyle, int id, int x, int y, int cx, int cy,
                           DWORD childEx = 0) {
        const HWND c = CreateWindowExW(childEx, cls, Wide(text), WS_CHILD | WS_VISIBLE | childStyle, x, y,
                                       std::max(0, cx), cy, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                       GetModuleHandleW(nullptr), nullptr);
        SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        return c;
    };
    child(WC_STATICW,
          u"A table or query is written when its name starts with one of its prefixes (without letter case).",
          SS_LEFT | SS_NOPREFIX, -1, left, px(120), right - left, px(420));
    child(WC_STATICW, u"Saved in " + request.IniPath, SS_LEFT | SS_NOPREFIX | SS_PATHELLIPSIS, -1, left, px(540),
          right - left, px(260));
    const int field = px(1300);
    PrefixesFields fields;
    child(WC_STATICW, u"&Tables:", SS_LEFT, -1, left, px(960), field - left, px(300));
    fields.Tables = child(WC_EDITW, request.Tables, WS_TABSTOP | ES_AUTOHSCROLL, kIdTables, field, px(900),
                          right - field, px(360), WS_EX_CLIENTEDGE);
    child(WC_STATICW, u"&Queries:", SS_LEFT, -1, left, px(1440), field - left, px(300));
    fields.Queries = child(WC_EDITW, request.Queries, WS_TABSTOP | ES_AUTOHSCROLL, kIdQueries, field, px(1380),
                           right - field, px(360), WS_EX_CLIENTEDGE);
    child(WC_STATICW, u"Several prefixes: separated by commas (tbl, tab). Empty: the built-in one (tbl, qry).",
          SS_LEFT | SS_NOPREFIX, -1, left, px(1920), right - left, px(300));
    child(WC_STATICW, request.Problem, SS_LEFT | SS_NOPREFIX, kIdProblem, left, px(2340), right - left, px(600));
    const int buttonTop = client.bottom - px(150) - px(400);
    child(WC_BUTTONW, u"Save", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, right - px(2530), buttonTop, px(1215), px(400));
    child(WC_BUTTONW, u"Cancel", WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, right - px(1215), buttonTop, px(1215), px(400));
    SendMessageW(fields.Tables, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(L"tbl (built in)"));
    SendMessageW(fields.Queries, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(L"qry (built in)"));
    return fields;
}

// The dialog's own message loop, until it is done (a quit message is posted on for the main loop).
void RunPrefixesLoop(HWND dialog, DialogState& state) {
    MSG msg;
    while (!state.Done) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (got < 0) break;
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
            state.Done = true;
            continue;
        }
        if (IsDialogMessageW(dialog, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

}  // namespace

bool frmMorvaneWin32::ShowPrefixesDialog(PrefixesDialogRequest& request) {
    RegisterPrefixesClass();
    DialogState state;
    const auto px = [this](int twips) { return Px(twips); };
    const int width = px(7800);
    const int height = px(3900);
    RECT owner{};
    GetWindowRect(mHwnd, &owner);
    RECT outer{0, 0, width, height};
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
    AdjustWindowRectEx(&outer, style, FALSE, exStyle);
    const int w = outer.right - outer.left;
    const int h = outer.bottom - outer.top;
    const HWND dialog = CreateWindowExW(
        exStyle, kPrefixesClass, L"Prefixes", style, owner.left + ((owner.right - owner.left) - w) / 2,
        owner.top + ((owner.bottom - owner.top) - h) / 2, w, h, mHwnd, nullptr, GetModuleHandleW(nullptr), &state);
    if (dialog == nullptr) return false;
    const PrefixesFields fields = CreatePrefixesControls(dialog, mDefaultFont, px, request);

    EnableWindow(mHwnd, FALSE);
    ShowWindow(dialog, SW_SHOW);
    ::SetFocus(fields.Tables);
    SendMessageW(fields.Tables, EM_SETSEL, 0, -1);
    if (OnPrefixesDialog) OnPrefixesDialog(dialog);
    RunPrefixesLoop(dialog, state);
    if (state.Accepted) {
        request.Tables = ControlText(fields.Tables);
        request.Queries = ControlText(fields.Queries);
    }
    EnableWindow(mHwnd, TRUE);
    DestroyWindow(dialog);
    SetActiveWindow(mHwnd);
    return state.Accepted;
}

}  // namespace morvane::win32
