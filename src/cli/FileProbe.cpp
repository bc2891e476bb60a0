#include "cli/FileProbe.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/NativePath.h"

namespace morvane {

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    std::ifstream in(platform::NativePath(path), std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace morvane
