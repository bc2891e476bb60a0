#include "cli/CliMessages.h"

#include "cli/FileProbe.h"
#include "cli/TerminalPrompt.h"

namespace morvane {

std::string ErrText(const ErrRecord& record) {
    std::string text = TextToUtf8(record.Description);
    if (text.empty()) text = TextToUtf8(StandardDescription(record.Number));
    if (text.empty()) text = "error";
    return text + " (error " + std::to_string(record.Number) + ")";
}

std::string CannotOpenMessage(const std::string& database, const RunOutcome& outcome) {
    std::string cause;
    if (!outcome.Error) {
        cause = "the reader gave no database";
    } else if (outcome.NoDatabaseFile) {
        cause = TextToUtf8(outcome.Error->Description);
    } else {
        cause = ErrText(*outcome.Error);
    }
    return kProgram + std::string("cannot open database '") + database + "': " + cause;
}

std::string WriteFailureMessage(const RunOutcome& outcome, const TerminalPrompt& prompt, bool interactive) {
    const ErrRecord failure = outcome.Error.value_or(ErrRecord{});
    if (failure.Number == errc::PermissionDenied && prompt.Asked() > 0) {
        std::string message = kProgram + prompt.LastMessage() + " Aborted";
        message += interactive ? "." : " (no terminal to ask for Retry).";
        return message;
    }
    const std::string path = TextToUtf8(outcome.FailedPath);
    std::string what;
    switch (outcome.FailedStep) {
        case RunStep::Backup: what = "cannot move '" + path + "' to its backup"; break;
        case RunStep::Create: what = "cannot create '" + path + "'"; break;
        case RunStep::Write: what = "cannot write '" + path + "'"; break;
        case RunStep::Close: what = "cannot close '" + path + "'"; break;
        default:
            return kProgram + std::string("the run ended with error ") + std::to_string(failure.Number) + " (" +
                   TextToUtf8(StandardDescription(failure.Number)) +
                   "); the modules are incomplete, see the trace above";
    }
    std::string message = kProgram + what + ": " + ErrText(failure);
    if (outcome.FailedStep == RunStep::Create || outcome.FailedStep == RunStep::Backup) {
        if (const std::string hint = DirectoryHint(path); !hint.empty()) message += "; " + hint;
    }
    return message;
}

}  // namespace morvane
