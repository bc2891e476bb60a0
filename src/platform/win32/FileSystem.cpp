// The real file layer on Windows: wide-character Win32 calls, their error codes turned into the
// Basic error numbers.
#include "platform/FileSystem.h"

#include <algorithm>
#include <string>

#include "platform/win32/Win32.h"
#include "platform/win32/FileErrors.h"
#include "text/Err.h"
#include "text/modTool.h"

// windows.h makes MoveFile a macro for MoveFileW, which would rename the file layer's own.
#undef MoveFile

// Not in every SDK's headers.
#ifndef ERROR_DISK_QUOTA_EXCEEDED
#define ERROR_DISK_QUOTA_EXCEEDED 1295L
#endif

namespace morvane {

namespace {

using platform::win32::Wide;

DWORD Attributes(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()); }

bool IsDirectory(const std::wstring& path) {
    const DWORD a = Attributes(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// True when the directory part of the path is missing (or is no directory).
bool DirectoryMissing(const std::wstring& path) {
    const auto slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return false;
    std::wstring dir = path.substr(0, slash);
    if (dir.empty() || (dir.size() == 2 && dir[1] == L':')) dir += L'\\';
    return !IsDirectory(dir);
}

// Whether a new file can be made in the directory (a temporary file is made and removed).
bool DirectoryTakesFiles(const std::wstring& dir) {
    wchar_t probe[MAX_PATH + 16] = {};
    if (dir.size() > MAX_PATH - 14 || ::GetTempFileNameW(dir.c_str(), L"mrv", 0, probe) == 0) return false;
    ::DeleteFileW(probe);
    return true;
}

[[noreturn]] void RaiseWin32(DWORD code, const char16_t* operation, const Text& path, bool directoryMissing) {
    const int number = ErrorNumberOfWin32Error(code, directoryMissing);
    if (code == ERROR_ACCESS_DENIED || code == ERROR_WRITE_PROTECT) {
        // Refused, not in use: the folder (or the file) cannot be written, and no retry helps.
        const char16_t* reason = code == ERROR_WRITE_PROTECT ? u"the medium is write-protected" : u"permission denied";
        const auto slash = path.find_last_of(u"\\/");
        Text dir = slash == Text::npos ? Text(u".") : path.substr(0, slash);
        if (dir.size() == 2 && dir[1] == u':') dir += u'\\';
        if (code == ERROR_WRITE_PROTECT || !DirectoryTakesFiles(Wide(dir))) {
            Raise(number, operation, Text(reason) + u": the folder '" + dir + u"' cannot be written to: " + path);
        }
        Raise(number, operation, Text(reason) + u": " + path);
    }
    Raise(number, operation, StandardDescription(number) + u": " + path);
}

std::wstring Native(const Text& path) {
    if (path.empty() || path.find(u'\0') != Text::npos) {
        Raise(errc::PathFileAccess, u"FileSystem", StandardDescription(errc::PathFileAccess) + u": " + path);
    }
    return Wide(path);
}

class RealTextStream final : public ITextStream {
public:
    RealTextStream(HANDLE handle, Text path) : mHandle(handle), mPath(std::move(path)) {}
    ~RealTextStream() override {
        if (mHandle != INVALID_HANDLE_VALUE) ::CloseHandle(mHandle);
    }

    void Write(TextView text) override {
        if (mHandle == INVALID_HANDLE_VALUE) Raise(errc::InvalidCall, u"TextStream.Write", u"The stream is closed");
        const std::string bytes = TextToAnsi(text);
        std::size_t done = 0;
        while (done < bytes.size()) {
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
            DWORD written = 0;
            if (!::WriteFile(mHandle, bytes.data() + done, chunk, &written, nullptr)) {
                RaiseWin32(::GetLastError(), u"TextStream.Write", mPath, false);
            }
            done += written;
        }
    }

    // Closing a closed stream does nothing, so that a repeated close after a failure is safe.
    void Close() override {
        if (mHandle == INVALID_HANDLE_VALUE) return;
        const HANDLE h = mHandle;
        mHandle = INVALID_HANDLE_VALUE;  // the handle is gone even when closing reports a failure
        if (!::CloseHandle(h)) RaiseWin32(::GetLastError(), u"TextStream.Close", mPath, false);
    }

private:
    HANDLE mHandle;
    Text mPath;
};

class RealFileSystemImpl final : public IFileSystem {
public:
    bool FileExists(const Text& path) override { return morvane::FileExists(path); }

    Text NoFileCause(const Text& path) override {
        if (path.empty() || path.find(u'\0') != Text::npos) return u"no such file";
        const std::wstring wide = Wide(path);
        const DWORD a = Attributes(wide);
        const DWORD code = a == INVALID_FILE_ATTRIBUTES ? ::GetLastError() : ERROR_SUCCESS;
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_INVALID_NAME ||
            code == ERROR_INVALID_DRIVE || code == ERROR_BAD_NETPATH || code == ERROR_BAD_NET_NAME) {
            return u"no such file";
        }
        if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return u"it is a directory, not a database file";
        }
        // A device (NUL, CON) may show attributes or none; its handle says what it is.
        const HANDLE h = ::CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            const DWORD type = ::GetFileType(h);
            ::CloseHandle(h);
            if (type != FILE_TYPE_DISK) return u"it is not a regular file";
        }
        if (code != ERROR_SUCCESS) return platform::win32::ErrorMessage(code);
        return {};
    }

    void MoveFile(const Text& source, const Text& destination) override {
        const std::wstring from = Native(source);
        const std::wstring to = Native(destination);
        // Without MOVEFILE_REPLACE_EXISTING the move never replaces: an existing destination
        // fails with ERROR_ALREADY_EXISTS, and the check and the move are one step.
        if (::MoveFileExW(from.c_str(), to.c_str(), 0)) return;
        const DWORD code = ::GetLastError();
        const bool dirMissing = (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) &&
                                (DirectoryMissing(to) || DirectoryMissing(from));
        RaiseWin32(code, u"FileSystem.MoveFile", source, dirMissing);
    }

    std::unique_ptr<ITextStream> OpenTextFile(const Text& path, int ioMode, bool create, int format) override {
        const std::wstring native = Native(path);
        if (format != 0) Raise(errc::InvalidCall, u"FileSystem.OpenTextFile");
        DWORD access = 0;
        DWORD disposition = 0;
        switch (ioMode) {
        case 1:
            access = GENERIC_READ;
            disposition = OPEN_EXISTING;
            break;
        case 2:
            access = GENERIC_WRITE;
            disposition = create ? CREATE_ALWAYS : TRUNCATE_EXISTING;
            break;
        case kForAppending:
            access = FILE_APPEND_DATA | SYNCHRONIZE;
            disposition = create ? OPEN_ALWAYS : OPEN_EXISTING;
            break;
        case kForAppendingNewFile:
            access = FILE_APPEND_DATA | SYNCHRONIZE;
            disposition = CREATE_NEW;
            break;
        default: Raise(errc::InvalidCall, u"FileSystem.OpenTextFile");
        }
        if (IsDirectory(native)) RaiseWin32(ERROR_INVALID_FUNCTION, u"FileSystem.OpenTextFile", path, false);
        // Others may read the module while it is written, as an editor that has it open does.
        const HANDLE h = ::CreateFileW(native.c_str(), access, FILE_SHARE_READ, nullptr, disposition,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD code = ::GetLastError();
            const bool dirMissing =
                code == ERROR_PATH_NOT_FOUND || (code == ERROR_FILE_NOT_FOUND && (create || DirectoryMissing(native)));
            RaiseWin32(code, u"FileSystem.OpenTextFile", path, dirMissing);
        }
        return std::make_unique<RealTextStream>(h, path);
    }
};

}  // namespace

int ErrorNumberOfWin32Error(std::uint32_t code, bool directoryMissing) {
    if (directoryMissing) return errc::PathNotFound;
    switch (code) {
    // In use: a retry may succeed once the other side lets go (the locked-file question).
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
    case ERROR_DELETE_PENDING: return errc::PermissionDenied;
    // Refused access is no file in use: it is reported, never retried.
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: return errc::PathFileAccess;
    case ERROR_FILE_NOT_FOUND: return errc::FileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY: return errc::PathNotFound;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_QUOTA_EXCEEDED: return errc::DiskFull;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS: return errc::FileAlreadyExists;
    case ERROR_TOO_MANY_OPEN_FILES: return errc::TooManyFiles;
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_CRC:
    case ERROR_IO_DEVICE: return errc::DeviceIo;
    default: return errc::PathFileAccess;
    }
}

std::shared_ptr<IFileSystem> RealFileSystem() { return std::make_shared<RealFileSystemImpl>(); }

}  // namespace morvane
