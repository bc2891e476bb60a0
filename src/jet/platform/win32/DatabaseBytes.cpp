// The database's bytes on Windows: CreateFileW on the wide path with every sharing allowed.
#include "jet/platform/DatabaseBytes.h"

#include <algorithm>

#include "diagnostics/platform/win32/Win32.h"
#include "text/Text.h"

namespace morvane::platform {

bool ReadDatabaseBytes(const std::string& path, std::string& bytes, std::size_t limit) {
    bytes.clear();
    const std::wstring wide = win32::Wide(Utf8ToText(path));
    const HANDLE file =
        ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    char buffer[1 << 16];
    while (bytes.size() < limit) {
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(sizeof buffer, limit - bytes.size()));
        if (!::ReadFile(file, buffer, want, &got, nullptr)) {
            ok = false;
            break;
        }
        if (got == 0) break;
        bytes.append(buffer, got);
    }
    ::CloseHandle(file);
    return ok;
}

}  // namespace morvane::platform
