// The run's outcome as far as the generator's own run record tells it: the state, and the error
// number of a failed run. Counts, backups and traces stay at zero.
#include "generator/CDbMorvane.h"

namespace morvane {

const RunOutcome& CDbMorvane::Outcome() const noexcept {
    thread_local RunOutcome outcome;
    outcome = RunOutcome{};
    if (!mConnection) {
        outcome.State = RunState::OpenFailed;
        outcome.FailedStep = RunStep::Open;
    } else if (mCancelFlag) {
        outcome.State = RunState::Cancelled;
    } else if (mLastRunError != 0) {
        outcome.State = RunState::Failed;
        outcome.Error = ErrRecord{mLastRunError, Text(), Text()};
    } else if (!mUsedNames) {
        outcome.State = RunState::NotRun;
    } else {
        outcome.State = RunState::Written;
    }
    return outcome;
}

}  // namespace morvane
