#include "platform/ProgramPath.h"

#include <cerrno>
#include <string>
#include <system_error>

#include <unistd.h>

#include "text/Err.h"

namespace morvane::platform {

namespace {

std::optional<Text>& DirectoryOverride() {
    static std::optional<Text> directory;
    return directory;
}

// The full path of the program file.
std::string ExePath() {
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) {
            Raise(errc::PathNotFound, u"ProgramPath", Utf8ToText(std::generic_category().message(errno)));
        }
        if (static_cast<std::size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(n));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

Text ProgramDirectory() {
    if (DirectoryOverride()) return *DirectoryOverride();
    const std::string path = ExePath();
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return u".";
    if (slash == 0) return u"/";
    return Utf8ToText(path.substr(0, slash));
}

Text ProgramFileName() {
    const std::string path = ExePath();
    const auto slash = path.rfind('/');
    return Utf8ToText(slash == std::string::npos ? path : path.substr(slash + 1));
}

Text ExecutableFileName(const Text& vName) { return vName; }

void SetProgramDirectoryOverride(std::optional<Text> directory) { DirectoryOverride() = std::move(directory); }

}  // namespace morvane::platform
