// What is wrong with a module's directory, on Windows: its attributes and its volume's flags,
// asked with the wide calls.
#include "cli/FileProbe.h"

#include "platform/win32/Win32.h"
#include "text/Text.h"

namespace morvane {

std::string DirectoryHint(const std::string& modulePath) {
    const std::string::size_type slash = modulePath.find_last_of("\\/");
    std::string dir = slash == std::string::npos ? "." : modulePath.substr(0, slash);
    if (dir.empty() || (dir.size() == 2 && dir[1] == ':')) dir += '\\';  // "\x.bas", "C:\x.bas": the root
    const std::wstring wide = platform::win32::Wide(Utf8ToText(dir));
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = ::GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
            return "the directory '" + dir + "' does not exist";
        return "'" + dir + "': " + TextToUtf8(platform::win32::ErrorMessage(code));
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return "'" + dir + "' is not a directory";
    wchar_t root[MAX_PATH + 1] = {};
    DWORD flags = 0;
    if (::GetVolumePathNameW(wide.c_str(), root, MAX_PATH) &&
        ::GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) &&
        (flags & FILE_READ_ONLY_VOLUME) != 0) {
        return "the directory '" + dir + "' is on a read-only volume";
    }
    return {};
}

}  // namespace morvane
