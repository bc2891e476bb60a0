#pragma once
// The Basic error number of a Win32 error code of a file operation (without windows.h).

#include <cstdint>

namespace morvane {

// 70 for sharing and lock violations (a file in use), 75 for refused access, 53 for a missing file (76 when its
// directory is missing), 76 for a missing path, 61 for a full disk, 58 for an existing file,
// 67 for too many open files, 57 for device failures, else 75.
[[nodiscard]] int ErrorNumberOfWin32Error(std::uint32_t code, bool directoryMissing = false);

}  // namespace morvane
