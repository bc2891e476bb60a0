#pragma once
// A file opened for appending bytes, as the trace sink keeps its log: every failure is raised
// as an error record, so the caller decides which steps it may skip.

#include <cstdint>
#include <string>
#include <string_view>

#include "text/Text.h"

namespace morvane::platform {

class LogFile {
public:
    LogFile() = default;
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Opens vPath for appending, creating an empty file when there is none (POSIX: mode 0644
    // before the umask; Windows: shared with other readers and writers). A file already open is closed first. Fails with 76 "Path not found",
    // 70 "Permission denied" or 75 "Path/File access error".
    void OpenAppend(const Text& vPath);
    // Appends all the bytes. Fails with 75 when no file is open, 61 "Disk full", or 57 "Device
    // I/O error".
    void Write(std::string_view bytes);
    // Closes the file. Fails with 75 when none is open and with 57 when closing reports an error.
    void Close();

    [[nodiscard]] bool IsOpen() const noexcept { return mFd != -1; }

private:
    std::intptr_t mFd = -1;  // the file descriptor, or on Windows the file handle; -1 for none
};

// The folder of the programs' logs, which lies with the user's own files and never beside the
// programs (an installed program's folder is not the user's to write, and an uninstall would
// leave the log behind). POSIX: $XDG_STATE_HOME/morvane, or ~/.local/state/morvane when
// XDG_STATE_HOME is unset, empty or not an absolute path. Windows: %LOCALAPPDATA%\Morvane.
// Nothing is created; fails with 76 "Path not found" when there is no such base directory.
[[nodiscard]] Text StateDirectory();
// StateDirectory(), created when missing (POSIX: with mode 0700, also for the missing parents).
// Fails with 76 when there is no base directory or the folder cannot be made.
[[nodiscard]] Text EnsureStateDirectory();

// For --help: where the log file of the program vProgramName lies, in the words of the system
// (the variable that decides it and its default), and where the trace lines go besides.
[[nodiscard]] std::string LogLocationHelp(const std::string& vProgramName);

}  // namespace morvane::platform
