// The database's bytes on Windows: CreateFileW on the wide path with every sharing allowed.
// One open for every read, from the start or at an offset.
#include "platform/DatabaseBytes.h"

#include <algorithm>

#include "platform/win32/Win32.h"
#include "text/Text.h"

namespace morvane::platform {

namespace {

HANDLE OpenShared(const std::string& path, DWORD flags) {
    const std::wstring wide = win32::Wide(Utf8ToText(path));
    return ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, flags, nullptr);
}

}  // namespace

bool ReadDatabaseBytes(const std::string& path, std::string& bytes, std::size_t limit) {
    bytes.clear();
    const HANDLE file = OpenShared(path, FILE_FLAG_SEQUENTIAL_SCAN);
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

std::unique_ptr<DatabaseReadFile> DatabaseReadFile::Open(const std::string& path) {
    const HANDLE file = OpenShared(path, FILE_FLAG_RANDOM_ACCESS);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    LARGE_INTEGER size{};
    if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileSizeEx(file, &size) || size.QuadPart < 0) {
        ::CloseHandle(file);
        return nullptr;
    }
    return std::unique_ptr<DatabaseReadFile>(
        new DatabaseReadFile(reinterpret_cast<std::intptr_t>(file), static_cast<std::uint64_t>(size.QuadPart)));
}

DatabaseReadFile::~DatabaseReadFile() { ::CloseHandle(reinterpret_cast<HANDLE>(mHandle)); }

// The handle's own file pointer, moved to the offset and read from: under Wine a read at an
// offset given in an OVERLAPPED is a round trip to its server (about 70 us a page, most of a run
// of a large file), a move of the pointer and a plain read are not. One read at a time: the
// decoder's page cache reads under its lock.
bool DatabaseReadFile::ReadAt(std::uint64_t offset, char* out, std::size_t size) {
    const HANDLE file = reinterpret_cast<HANDLE>(mHandle);
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(offset);
    if (size > 0 && !::SetFilePointerEx(file, at, nullptr, FILE_BEGIN)) return false;
    while (size > 0) {
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 20));
        DWORD got = 0;
        if (!::ReadFile(file, out, want, &got, nullptr) || got == 0) return false;
        out += got;
        size -= got;
    }
    return true;
}

}  // namespace morvane::platform
