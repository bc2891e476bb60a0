#include "jet/reference/ReaderLocation.h"

#include <system_error>

#include "platform/ProgramPath.h"
#include "text/Err.h"

namespace morvane {

namespace fs = std::filesystem;

std::string JetReaderFileName() { return TextToUtf8(platform::ExecutableFileName(u"morvane-jet-reader")); }

namespace {

fs::path RunningProgramDirectory() {
#ifdef _WIN32
    try {
        return fs::path(platform::ProgramDirectory());
    } catch (const VbError&) {
        return fs::path(".");
    }
#endif
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || !exe.has_parent_path()) return fs::path(".");
    return exe.parent_path();
}

}  // namespace

fs::path ReaderLocation::PathToUse() const {
    if (IsFound()) return Found;
    return LookedAt.empty() ? fs::path(JetReaderFileName()) : LookedAt.front();
}

std::vector<fs::path> JetReaderCandidates(const fs::path& programDir) {
    const fs::path dir = programDir.empty() ? fs::path(".") : programDir;
    return {
        (dir / JetReaderFileName()).lexically_normal(),
        (dir / ".." / "libexec" / "morvane" / JetReaderFileName()).lexically_normal(),
    };
}

ReaderLocation LocateJetReader(const fs::path& programDir) {
    ReaderLocation location;
    location.LookedAt = JetReaderCandidates(programDir);
    for (const fs::path& candidate : location.LookedAt) {
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec)) {
            location.Found = candidate;
            break;
        }
    }
    return location;
}

ReaderLocation LocateJetReader() { return LocateJetReader(RunningProgramDirectory()); }

}  // namespace morvane
