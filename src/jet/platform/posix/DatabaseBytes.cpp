// The database's bytes on POSIX: a plain read.
#include "jet/platform/DatabaseBytes.h"

#include <algorithm>
#include <fstream>

namespace morvane::platform {

bool ReadDatabaseBytes(const std::string& path, std::string& bytes, std::size_t limit) {
    bytes.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    char buffer[1 << 16];
    while (bytes.size() < limit && in) {
        in.read(buffer, static_cast<std::streamsize>(std::min<std::size_t>(sizeof buffer, limit - bytes.size())));
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    }
    return !in.bad();
}

}  // namespace morvane::platform
