#pragma once
// The file layer the generator writes through: exists, move (never overwriting), and text files
// opened for appending in Windows-1252. Failures are VbErrors with the Basic error numbers.

#include <memory>

#include "text/Text.h"

namespace morvane {

inline constexpr int kForAppending = 8;
inline constexpr int kForAppendingNewFile = 8 | 0x100;

class ITextStream {
public:
    virtual ~ITextStream() = default;
    // Writes the text exactly (converted to Windows-1252, '?' for what it cannot hold).
    virtual void Write(TextView text) = 0;
    // Closes the file. Closing a closed stream does nothing (a close that failed has let the
    // file go all the same). The destructor closes an open file and ignores failures.
    virtual void Close() = 0;
};

class IFileSystem {
public:
    virtual ~IFileSystem() = default;
    [[nodiscard]] virtual bool FileExists(const Text& path) = 0;
    // Why FileExists gives false for the path, in a few words ("no such file", "it is a
    // directory, not a database file"); empty when it is a regular file.
    [[nodiscard]] virtual Text NoFileCause(const Text& path) {
        return FileExists(path) ? Text() : Text(u"no such file");
    }
    // Renames source to destination; never replaces an existing destination (error 58).
    virtual void MoveFile(const Text& source, const Text& destination) = 0;
    // ioMode 8 = for appending; create: make the file when it is missing; format 0 = ANSI.
    // ioMode kForAppendingNewFile: for appending to a file this call creates; a file that is
    // there already fails with error 58, so two writers never share one file.
    [[nodiscard]] virtual std::unique_ptr<ITextStream> OpenTextFile(const Text& path, int ioMode = 8,
                                                                    bool create = true, int format = 0) = 0;
};

// The real file system of this machine.
[[nodiscard]] std::shared_ptr<IFileSystem> RealFileSystem();

// The Basic error number for an errno value: 70 for a file in use (EBUSY, ETXTBSY), 75 for refused
// access (EACCES, EPERM, EROFS), and 53, 76, 61, 58, 67, 57, else 75.
[[nodiscard]] int ErrorNumberOfErrno(int errnoValue, bool directoryMissing = false);

}  // namespace morvane
