#pragma once
// Starting another program and leaving it to run on its own.

#include <functional>
#include <string>

#include "text/Text.h"

namespace morvane::platform {

// The window show state asked for: normal size, the active window stays active.
inline constexpr int kShowNoActivate = 4;

// Starts the program file at vPath with vArgv0 as its name and does not wait for it.
// POSIX: in a session of its own, reaped when it ends (no zombie stays behind), with stdin from
// /dev/null and the caller's stdout, stderr and environment; X11 gives the starter no say over
// the new program's first window, so vShowState is accepted for the callers' sake only.
// Windows: CreateProcessW with vPath as the application (no search order picks another file),
// the quoted vArgv0 as its command line, vShowState as its show state, and no inherited handles.
// Fails with 53 "File not found", 70 "Permission denied" or 75 "Path/File access error".
void StartProgram(const Text& vPath, const Text& vArgv0, int vShowState);

// Called with the path of every program StartProgram has started (tests); returns the previous
// observer. The program is started whether or not an observer is set.
using ProgramStartObserver = std::function<void(const Text& path)>;
ProgramStartObserver SetProgramStartObserver(ProgramStartObserver observer);

}  // namespace morvane::platform
