// The parts of the program's location that are the same on every system.
#include "platform/ProgramPath.h"

namespace morvane::platform {

Text ProgramName() {
    Text name = ProgramFileName();
    const auto dot = name.rfind(u'.');
    if (dot != Text::npos && dot > 0) name.resize(dot);
    return name;
}

Text JoinPath(const Text& vDirectory, const Text& vName) { return vDirectory + kDirectorySeparator + vName; }

}  // namespace morvane::platform
