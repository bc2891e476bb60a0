#include "diagnostics/platform/InstallLayout.h"

#include <filesystem>
#include <system_error>

namespace morvane::platform {

bool IsInstalledProgramDirectory(const Text& vProgramDirectory) {
    const std::filesystem::path dir(vProgramDirectory);
    if (dir.filename() != "bin") return false;
    std::error_code ec;
    return std::filesystem::is_directory(dir.parent_path() / "share" / "doc" / "morvane", ec);
}

}  // namespace morvane::platform
