#pragma once
// Text to and from the wide strings of the Windows calls (both are UTF-16).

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

}  // namespace morvane::win32
