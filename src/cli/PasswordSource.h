#pragma once
// Where morvane-gen takes a database password from: the first line of --password-file, else
// the variable MORVANE_PASSWORD, else, on a terminal and only once the database has refused to
// open without one (error 3031), a question without echo:
//   Password for DB:
// A password given by the file or the variable is never asked for again: when it is wrong, the
// run fails with 3031. --no-prompt, and no terminal, ask nothing.

#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include "generator/RunOutcome.h"
#include "text/Secret.h"

namespace morvane {

class Console;
struct CliOptions;

class PasswordSource {
public:
    // How many times a wrong password typed on the terminal is asked for again.
    static constexpr int kMaxQuestions = 3;

    // interactive: a terminal is there to ask; input: where the typed line comes from.
    PasswordSource(Console& console, bool interactive, int input, const std::atomic<int>* stopSignal);

    // Reads --password-file, or takes the variable through takeVariable (which removes it from
    // the environment; it is taken even when the file wins). An error that makes the command
    // line unusable (the file cannot be read) is returned as its message; empty: fine.
    [[nodiscard]] std::string Load(const CliOptions& options, const std::function<Secret()>& takeVariable);

    // The password for the next open; empty for none.
    [[nodiscard]] const Secret& Password() const noexcept { return mPassword; }

    // After an open that failed: true when it failed for want of the right password and a new
    // one was typed (then open again); false when nothing may be asked (a password came from
    // the file or the variable, --no-prompt, no terminal, the questions are used up) or the
    // user typed nothing, ended the input or stopped the program.
    [[nodiscard]] bool AskAgain(const RunOutcome& failedOpen, const std::string& database);

    // How often the question was asked; whether the last one was ended by a stop signal.
    [[nodiscard]] int Questions() const noexcept { return mQuestions; }
    [[nodiscard]] bool Interrupted() const noexcept { return mInterrupted; }

    // For tests: runs right before every wait for the typed line (see TerminalPrompt).
    std::function<void()> BeforeWait;

private:
    Console& mConsole;
    bool mInteractive;
    int mInput;
    const std::atomic<int>* mStopSignal;
    bool mGiven = false;  // by the file or the variable
    bool mNoPrompt = false;
    int mQuestions = 0;
    bool mInterrupted = false;
    Secret mPassword;
};

// The first line of a password file, without its line end (LF, or CR LF); nothing, with the
// reason in error, when the file cannot be read. The line is read into one buffer that is
// wiped after use, so no copy of it stays behind.
[[nodiscard]] std::optional<Secret> ReadPasswordFile(const std::string& path, std::string& error);

// Whether an open failed because the password was missing or wrong (error 3031).
[[nodiscard]] bool IsPasswordRefusal(const RunOutcome& outcome);

}  // namespace morvane
