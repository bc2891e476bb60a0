#include "text/modTool.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace morvane {

bool FileExists(TextView path) noexcept {
    try {
        if (path.empty()) return false;
        if (path.find(u'\0') != TextView::npos) return false;
        // The path from UTF-16: the system's wide calls on Windows, UTF-8 elsewhere, so that
        // names beyond ASCII are found on both.
        std::error_code ec;
        return std::filesystem::is_regular_file(std::filesystem::path(std::u16string(path)), ec);
    } catch (...) {
        return false;
    }
}

}  // namespace morvane
