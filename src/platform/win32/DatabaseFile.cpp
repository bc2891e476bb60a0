// The database file on Windows: opened for reading with every sharing allowed (a database
// open in Access stays as it is), looked at through the handle, resolved with
// GetFinalPathNameByHandleW, and handed on open.
#include "platform/DatabaseFile.h"

#include <utility>

#include "platform/win32/Win32.h"

namespace morvane::platform {

namespace {

using win32::FromWide;
using win32::Wide;

// "\\?\C:\x" as "C:\x", "\\?\UNC\server\share" as "\\server\share".
Text WithoutLongPrefix(Text path) {
    if (path.rfind(u"\\\\?\\UNC\\", 0) == 0) return u"\\\\" + path.substr(8);
    if (path.rfind(u"\\\\?\\", 0) == 0) return path.substr(4);
    return path;
}

class Handle {
public:
    explicit Handle(HANDLE h) : mHandle(h) {}
    ~Handle() {
        if (mHandle != INVALID_HANDLE_VALUE) ::CloseHandle(mHandle);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    [[nodiscard]] HANDLE Get() const { return mHandle; }
    // The handle, no longer closed here.
    HANDLE Release() { return std::exchange(mHandle, INVALID_HANDLE_VALUE); }

private:
    HANDLE mHandle;
};

// The file's final path, in UTF-8; its full path name where the file system does not tell.
std::string ResolvedPath(HANDLE file, const std::wstring& wide, const Text& path) {
    std::wstring resolved(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetFinalPathNameByHandleW(file, resolved.data(), static_cast<DWORD>(resolved.size()),
                                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) {
            const DWORD m = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
            std::wstring full(m, L'\0');
            const DWORD k = m == 0 ? 0 : ::GetFullPathNameW(wide.c_str(), m, full.data(), nullptr);
            full.resize(k);
            return TextToUtf8(k == 0 ? path : FromWide(full));
        }
        if (n < resolved.size()) {
            resolved.resize(n);
            return TextToUtf8(WithoutLongPrefix(FromWide(resolved)));
        }
        resolved.resize(n + 1);
    }
}

}  // namespace

DatabaseFileCheck CheckDatabaseFile(const Text& path) {
    using Outcome = DatabaseFileCheck::Outcome;
    if (path.empty() || path.find(u'\0') != Text::npos) return {Outcome::NotFound, {}, {}};
    const std::wstring wide = Wide(path);
    Handle file(::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_RANDOM_ACCESS, nullptr));
    if (file.Get() == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME: return {Outcome::NotFound, {}, {}};
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: return {Outcome::InUse, {}, {}};
        default:
            if (const DWORD a = ::GetFileAttributesW(wide.c_str());
                a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                return {Outcome::NotRegular, {}, {}};
            }
            return {Outcome::CannotOpen, {}, win32::ErrorMessage(code)};
        }
    }
    LARGE_INTEGER size{};
    if (::GetFileType(file.Get()) != FILE_TYPE_DISK || !::GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0) {
        return {Outcome::NotRegular, {}, {}};
    }
    std::string resolved = ResolvedPath(file.Get(), wide, path);
    return {Outcome::Ok,
            std::move(resolved),
            {},
            DatabaseReadFile::Adopt(reinterpret_cast<std::intptr_t>(file.Release()),
                                    static_cast<std::uint64_t>(size.QuadPart))};
}

}  // namespace morvane::platform
