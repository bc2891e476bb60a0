#include "platform/LogFile.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/win32/Win32.h"
#include "text/Err.h"

// Not in every SDK's headers.
#ifndef ERROR_DISK_QUOTA_EXCEEDED
#define ERROR_DISK_QUOTA_EXCEEDED 1295L
#endif

namespace morvane::platform {

namespace {

constexpr char16_t kSource[] = u"LogFile";

HANDLE HandleOf(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

[[noreturn]] void RaiseWin32(DWORD code) {
    std::int32_t number = errc::PathFileAccess;
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_DIRECTORY: number = errc::PathNotFound; break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT: number = errc::PermissionDenied; break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_QUOTA_EXCEEDED: number = errc::DiskFull; break;
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE: number = errc::DeviceIo; break;
    default: break;
    }
    Raise(number, kSource, win32::ErrorMessage(code));
}

bool IsDirectory(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

LogFile::~LogFile() {
    if (mFd != -1) ::CloseHandle(HandleOf(mFd));
}

void LogFile::OpenAppend(const Text& vPath) {
    if (mFd != -1) {
        ::CloseHandle(HandleOf(mFd));
        mFd = -1;
    }
    if (vPath.empty() || vPath.find(u'\0') != Text::npos) RaiseWin32(ERROR_PATH_NOT_FOUND);
    const std::wstring path = win32::Wide(vPath);
    if (IsDirectory(path)) RaiseWin32(ERROR_INVALID_HANDLE);
    // Append-only access: every write goes to the end, also with other writers of the same log.
    const HANDLE h = ::CreateFileW(path.c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) RaiseWin32(::GetLastError());
    mFd = reinterpret_cast<std::intptr_t>(h);
}

void LogFile::Write(std::string_view bytes) {
    if (mFd == -1) RaiseWin32(ERROR_INVALID_HANDLE);
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(HandleOf(mFd), bytes.data(), chunk, &written, nullptr)) RaiseWin32(::GetLastError());
        bytes.remove_prefix(written);
    }
}

void LogFile::Close() {
    if (mFd == -1) RaiseWin32(ERROR_INVALID_HANDLE);
    const HANDLE h = HandleOf(mFd);
    mFd = -1;
    if (!::CloseHandle(h)) RaiseWin32(::GetLastError());
}

namespace {

// %LOCALAPPDATA%\Morvane: the user's own, not roaming, writable where Program Files is not.
std::wstring StateDirectoryPath() {
    const wchar_t* base = _wgetenv(L"LOCALAPPDATA");
    if (base == nullptr || base[0] == L'\0') RaiseWin32(ERROR_PATH_NOT_FOUND);
    std::wstring dir = base;
    if (dir.back() != L'\\' && dir.back() != L'/') dir += L'\\';
    return dir + L"Morvane";
}

}  // namespace

Text StateDirectory() { return win32::FromWide(StateDirectoryPath()); }

Text EnsureStateDirectory() {
    const std::wstring dir = StateDirectoryPath();
    if (!::CreateDirectoryW(dir.c_str(), nullptr)) {
        const DWORD code = ::GetLastError();
        if (code != ERROR_ALREADY_EXISTS) RaiseWin32(code);
    }
    if (!IsDirectory(dir)) RaiseWin32(ERROR_DIRECTORY);
    return win32::FromWide(dir);
}

std::string LogLocationHelp(const std::string& vProgramName) {
    return "The log file is %LOCALAPPDATA%\\Morvane\\" + vProgramName +
           ".txt, made when there is\nsomething to log. The trace lines also go to the debug output of Windows\n" +
           "(OutputDebugString), which a debugger or a viewer of the debug output shows.\n";
}

}  // namespace morvane::platform
