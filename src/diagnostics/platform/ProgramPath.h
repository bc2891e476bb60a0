#pragma once
// The running program's own location, read from /proc/self/exe.

#include <optional>

#include "text/Text.h"

namespace morvane::platform {

// The directory that holds the program file, without a trailing "/" (except for "/" itself).
[[nodiscard]] Text ProgramDirectory();
// The program file's name, with its extension if it has one.
[[nodiscard]] Text ProgramFileName();
// The program file's name without its extension (the part after the last "." that is not the
// name's first character).
[[nodiscard]] Text ProgramName();

// Makes ProgramDirectory() return another directory (tests); an empty optional ends that.
void SetProgramDirectoryOverride(std::optional<Text> directory);

}  // namespace morvane::platform
