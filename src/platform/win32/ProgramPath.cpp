#include "platform/ProgramPath.h"

#include <string>

#include "platform/win32/Win32.h"
#include "text/Err.h"

namespace morvane::platform {

namespace {

std::optional<Text>& DirectoryOverride() {
    static std::optional<Text> directory;
    return directory;
}

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// The full path of the program file.
Text ExePath() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) {
            const DWORD code = ::GetLastError();
            Raise(errc::PathNotFound, u"ProgramPath", win32::ErrorMessage(code));
        }
        // A path that fills the buffer may have been cut short.
        if (n < buffer.size()) {
            buffer.resize(n);
            return win32::FromWide(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::size_t LastSeparator(const Text& path) {
    for (std::size_t i = path.size(); i > 0; --i) {
        if (IsSeparator(path[i - 1])) return i - 1;
    }
    return Text::npos;
}

}  // namespace

Text ProgramDirectory() {
    if (DirectoryOverride()) return *DirectoryOverride();
    const Text path = ExePath();
    const auto slash = LastSeparator(path);
    if (slash == Text::npos) return u".";
    // A drive's root keeps its separator ("C:\").
    if (slash == 2 && path[1] == u':') return path.substr(0, 3);
    return path.substr(0, slash);
}

Text ProgramFileName() {
    const Text path = ExePath();
    const auto slash = LastSeparator(path);
    return slash == Text::npos ? path : path.substr(slash + 1);
}

Text ExecutableFileName(const Text& vName) { return vName + u".exe"; }

void SetProgramDirectoryOverride(std::optional<Text> directory) { DirectoryOverride() = std::move(directory); }

}  // namespace morvane::platform
