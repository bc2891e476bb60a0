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
    ChildSpec spec;
    spec.Program = vPath;
    spec.Name = vArgv0;
    spec.Detached = true;
    spec.ShowState = vShowState;
    ChildProcess child;
    if (!child.Start(spec)) Raise(child.Failure().Number, u"StartProgram", child.Failure().Message);
    if (Observer()) Observer()(vPath);
}

ProgramStartObserver SetProgramStartObserver(ProgramStartObserver observer) {
    return std::exchange(Observer(), std::move(observer));
}

}  // namespace morvane::platform
