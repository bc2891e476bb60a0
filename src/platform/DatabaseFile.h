#pragma once
// The database file as the schema source looks at it before the decoder opens it: there, a
// regular file that may be read, and its absolute path. What is wrong is told, not raised; the
// schema source turns it into its errors.
//
// The file is only looked at, with every sharing allowed (on Windows FILE_SHARE_READ |
// FILE_SHARE_WRITE | FILE_SHARE_DELETE), so that a database open in Access stays usable there;
// its lock file (.ldb, .laccdb) is never touched.

#include <string>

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
};

[[nodiscard]] DatabaseFileCheck CheckDatabaseFile(const Text& path);

}  // namespace morvane::platform
