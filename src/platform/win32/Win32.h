#pragma once
// windows.h for the Win32 platform files only (never in a shared header: it defines MoveFile,
// GetWindowText and the like as macros), without min/max and the rarely used parts, and the
// conversions between the system's wide strings and Text (both UTF-16).

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

#include "text/Text.h"

namespace morvane::platform::win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide strings are UTF-16");

[[nodiscard]] inline std::wstring Wide(TextView text) { return std::wstring(text.begin(), text.end()); }
[[nodiscard]] inline Text FromWide(std::wstring_view wide) { return Text(wide.begin(), wide.end()); }

// The system's message for a Win32 error code, without the line end it comes with.
[[nodiscard]] inline Text ErrorMessage(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD n =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    Text message;
    if (n > 0 && buffer != nullptr) message = FromWide(std::wstring_view(buffer, n));
    if (buffer != nullptr) ::LocalFree(buffer);
    while (!message.empty() && (message.back() == u'\r' || message.back() == u'\n' || message.back() == u' ')) {
        message.pop_back();
    }
    if (message.empty()) message = Utf8ToText("Windows error " + std::to_string(code));
    return message;
}

}  // namespace morvane::platform::win32
