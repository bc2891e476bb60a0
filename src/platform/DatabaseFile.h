#pragma once
// The database file as the schema source looks at it before the decoder opens it: there, a
// regular file that may be read, and its absolute path. What is wrong is told, not raised; the
// schema source turns it into its errors.
//
// The file is opened for reading only, with every sharing allowed (on Windows FILE_SHARE_READ |
// FILE_SHARE_WRITE | FILE_SHARE_DELETE), so that a database open in Access stays usable there;
// its lock file (.ldb, .laccdb) is never touched.

#include <memory>
#include <string>

#include "platform/DatabaseBytes.h"
#include "text/Text.h"

namespace morvane::platform {

struct DatabaseFileCheck {
    enum class Outcome {
        Ok,          // Path holds the absolute path, in UTF-8
        NotFound,    // no such file (or an empty path)
        CannotOpen,  // there, but it may not be read; Reason is the system's message
        NotRegular,  // a directory, FIFO, device
        InUse,       // Windows: another process holds it without sharing it
    };
    Outcome Result = Outcome::NotFound;
    std::string Path;
    Text Reason;
    // Ok: the file itself, left open for reading, so that what was checked is what is read and
    // the reader does not open it again.
    std::shared_ptr<DatabaseReadFile> File;
};

[[nodiscard]] DatabaseFileCheck CheckDatabaseFile(const Text& path);

}  // namespace morvane::platform
