#pragma once
// A path given as UTF-8 (the command line's own strings) in the form the system's file calls
// take: the bytes as they are on POSIX, UTF-16 on Windows, so that the wide calls are used.

#include <filesystem>
#include <string>

#include "text/Text.h"

namespace morvane::platform {

[[nodiscard]] inline std::filesystem::path NativePath(const std::string& utf8) {
#ifdef _WIN32
    return std::filesystem::path(Utf8ToText(utf8));
#else
    return std::filesystem::path(utf8);
#endif
}

}  // namespace morvane::platform
