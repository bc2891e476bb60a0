#pragma once
// The database file checked before the decoder opens it (platform/DatabaseFile.h looks), its
// faults as the engine's errors: 3024 "Could not find file '…'.", 3051 (no permission), 3343
// (no regular file), and on Windows 3045 "Could not use '…'; file already in use." when another
// process holds the file without sharing it.

#include <string>

#include "text/Text.h"

namespace morvane {

// The absolute path of the database file, in UTF-8; raises the error of what is wrong.
[[nodiscard]] std::string CheckedDatabasePath(const Text& path);

}  // namespace morvane
