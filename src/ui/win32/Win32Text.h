#pragma once
// Text to and from the wide strings of the Windows calls (both are UTF-16).

#include <windows.h>

#include <string>

#include "text/Text.h"

namespace morvane::win32 {

[[nodiscard]] inline const wchar_t* Wide(const Text& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }
[[nodiscard]] inline Text FromWide(const wchar_t* text) {
    return text == nullptr ? Text() : Text(reinterpret_cast<const char16_t*>(text));
}
[[nodiscard]] inline Text FromWide(const std::wstring& text) {
    return Text(reinterpret_cast<const char16_t*>(text.data()), text.size());
}

// The text of a window (a control's caption or contents).
[[nodiscard]] inline Text ControlText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    if (length <= 0) return {};
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    return FromWide(text);
}

}  // namespace morvane::win32
