#pragma once
// The running program's own location (/proc/self/exe on Linux, GetModuleFileNameW on Windows),
// and paths built the way the system writes them.

#include <optional>

#include "text/Text.h"

namespace morvane::platform {

// The directory separator of the system: "\" on Windows, "/" elsewhere.
#ifdef _WIN32
inline constexpr char16_t kDirectorySeparator = u'\\';
#else
inline constexpr char16_t kDirectorySeparator = u'/';
#endif

// The directory that holds the program file, without a trailing separator (except for a root:
// "/", "C:\").
[[nodiscard]] Text ProgramDirectory();
// The program file's name, with its extension if it has one.
[[nodiscard]] Text ProgramFileName();
// The program file's name without its extension (the part after the last "." that is not the
// name's first character).
[[nodiscard]] Text ProgramName();

// vDirectory, the system's separator and vName, joined as they are: a directory that ends with
// a separator (a root) gives two in a row.
[[nodiscard]] Text JoinPath(const Text& vDirectory, const Text& vName);
// The file name of the program called vName: "vName.exe" on Windows, vName elsewhere.
[[nodiscard]] Text ExecutableFileName(const Text& vName);

// Makes ProgramDirectory() return another directory (tests); an empty optional ends that.
void SetProgramDirectoryOverride(std::optional<Text> directory);

}  // namespace morvane::platform
