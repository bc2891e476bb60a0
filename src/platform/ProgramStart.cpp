#include "platform/ProgramStart.h"

#include <utility>

#include "text/Err.h"

namespace morvane::platform {

namespace {

ProgramStartObserver& Observer() {
    static ProgramStartObserver observer;
    return observer;
}

}  // namespace

void StartProgram(const Text& vPath, const Text& vArgv0, int vShowState) {
    ChildSpec start;
    start.Program = vPath;
    start.Name = vArgv0;
    start.Detached = true;
    start.ShowState = vShowState;
    ChildProcess child;
    if (!child.Start(start)) Raise(child.Failure().Number, u"StartProgram", child.Failure().Message);
    if (Observer()) Observer()(vPath);
}

ProgramStartObserver SetProgramStartObserver(ProgramStartObserver observer) {
    return std::exchange(Observer(), std::move(observer));
}

}  // namespace morvane::platform
