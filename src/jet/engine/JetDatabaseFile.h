#pragma once
// The database file checked before the decoder opens it (platform/DatabaseFile.h looks), its
// faults as the engine's errors: 3024 "Could not find file '…'.", 3051 (no permission), 3343
// (no regular file), and on Windows 3045 "Could not use '…'; file already in use." when another
// process holds the file without sharing it.

#include <memory>
#include <string>

#include "platform/DatabaseBytes.h"
#include "text/Text.h"

namespace morvane {

struct CheckedDatabase {
    std::string Path;                                  // absolute, in UTF-8
    std::shared_ptr<platform::DatabaseReadFile> File;  // the file, open for reading
};

// The database file at path, checked and left open; raises the error of what is wrong.
[[nodiscard]] CheckedDatabase CheckDatabase(const Text& path);

}  // namespace morvane
