#pragma once
// The reader's read of the database file: its bytes, from the start, as they are. On Windows
// the file is opened with FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, so that a
// database that Access (or anything else that shares it) holds open is read all the same;
// the lock file beside it is never touched.

#include <cstddef>
#include <limits>
#include <string>

namespace morvane::platform {

// Up to limit bytes of the file at the UTF-8 path; false when it cannot be opened or read.
[[nodiscard]] bool ReadDatabaseBytes(const std::string& path, std::string& bytes,
                                     std::size_t limit = std::numeric_limits<std::size_t>::max());

}  // namespace morvane::platform
