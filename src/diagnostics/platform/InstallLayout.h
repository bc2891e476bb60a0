#pragma once
// Whether the running program was installed, that is, lies in a folder that belongs to the
// system rather than to its user. An installed program keeps its log in the state directory:
// beside it (bin/ under a prefix such as /usr) the log would be a file no package knows about.

#include "text/Text.h"

namespace morvane::platform {

// True when vProgramDirectory is the bin folder of an install prefix: it is named "bin" and
// the prefix holds the program's documentation in share/doc/morvane beside it, as `cmake
// --install` and the Debian package lay them out. A build tree or an unpacked archive is not installed.
[[nodiscard]] bool IsInstalledProgramDirectory(const Text& vProgramDirectory);

}  // namespace morvane::platform
