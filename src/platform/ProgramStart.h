#pragma once
// Starting another program and leaving it to run on its own (the debug viewer), through the one
// call that starts a process (ChildProcess.h).

#include <functional>

#include "platform/ChildProcess.h"
#include "text/Text.h"

namespace morvane::platform {

// Starts the program file at vPath with vArgv0 as its name and does not wait for it: a detached
// ChildProcess with vShowState as its show state (ChildSpec::Detached says what the child gets).
// Fails with 53 "File not found", 70 "Permission denied" or 75 "Path/File access error", with
// the system's message as the description.
void StartProgram(const Text& vPath, const Text& vArgv0, int vShowState);

// Called with the path of every program StartProgram has started (tests); returns the previous
// observer. The program is started whether or not an observer is set.
using ProgramStartObserver = std::function<void(const Text& path)>;
ProgramStartObserver SetProgramStartObserver(ProgramStartObserver observer);

}  // namespace morvane::platform
