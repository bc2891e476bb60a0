#include "platform/WindowSearch.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/win32/Win32.h"
#include "text/Text.h"

namespace morvane::platform {

namespace {

struct Enumeration {
    EnumWindowsProc Proc;
    std::intptr_t LParam;
};

BOOL CALLBACK Trampoline(HWND window, LPARAM lParam) {
    const auto* e = reinterpret_cast<const Enumeration*>(lParam);
    return e->Proc(reinterpret_cast<WindowHandle>(window), e->LParam) != 0 ? TRUE : FALSE;
}

}  // namespace

// The title through the wide call, in Windows-1252 by our own conversion (not the code page of
// the process, which the manifest makes UTF-8).
std::string AnsiTitle(WindowHandle window) {
    if (window == 0) return {};
    const HWND hwnd = reinterpret_cast<HWND>(window);
    const int length = ::GetWindowTextLengthW(hwnd);
    if (length <= 0) return {};
    std::wstring title(static_cast<std::size_t>(length) + 1, L'\0');
    const int n = ::GetWindowTextW(hwnd, title.data(), length + 1);
    if (n <= 0) return {};
    title.resize(static_cast<std::size_t>(n));
    return TextToAnsi(win32::FromWide(title));
}

bool EnumWindows(EnumWindowsProc vProc, std::intptr_t lParam) {
    Enumeration e{vProc, lParam};
    // EnumWindows reports failure also when the callback stopped it; either way it has run.
    ::EnumWindows(&Trampoline, reinterpret_cast<LPARAM>(&e));
    return true;
}

}  // namespace morvane::platform
