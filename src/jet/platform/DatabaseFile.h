#pragma once
// The database file as the schema source checks it before the reader opens it: there, a
// regular file that may be read, and its absolute path for the reader. Failures raise the Jet
// errors: 3024 "Could not find file '…'.", 3051 (no permission), 3343 (no regular file), and on
// Windows 3045 "Could not use '…'; file already in use." when another process holds the file
// without sharing it.
//
// The file is only looked at, with every sharing allowed (on Windows FILE_SHARE_READ |
// FILE_SHARE_WRITE | FILE_SHARE_DELETE), so that a database open in Access stays usable there;
// its lock file (.ldb, .laccdb) is never touched.

#include <string>

#include "text/Text.h"

namespace morvane::platform {

// The absolute path of the database file, in UTF-8.
[[nodiscard]] std::string CheckedDatabasePath(const Text& path);

}  // namespace morvane::platform
