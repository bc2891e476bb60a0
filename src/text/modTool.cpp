#include "text/modTool.h"

#include <sys/stat.h>

#include <string>

namespace morvane {

bool FileExists(TextView path) noexcept {
    try {
        if (path.empty()) return false;
        const std::string native = TextToUtf8(path);
        if (native.find('\0') != std::string::npos) return false;
        struct stat st {};
        if (::stat(native.c_str(), &st) != 0) return false;
        return S_ISREG(st.st_mode);
    } catch (...) {
        return false;
    }
}

}  // namespace morvane
