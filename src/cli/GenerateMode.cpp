// Writing the modules: the generator wired to the console, the terminal prompt and Ctrl-C, and
// the run's outcome turned into lines and an exit status.
#include <cerrno>
#include <cstring>
#include <memory>

#include "cli/CliMessages.h"
#include "cli/CliModes.h"
#include "cli/Console.h"
#include "cli/FileProbe.h"
#include "cli/ProgressLine.h"
#include "cli/TerminalPrompt.h"
#include "generator/CDbMorvane.h"

namespace morvane {

namespace {

// The owner's side of the generator's events.
class CliEvents final : public IMorvaneEvents {
public:
    CliEvents(Console& console, bool verbose, const std::atomic<bool>* interrupted)
        : mConsole(console), mVerbose(verbose), mInterrupted(interrupted) {}

    void checkCancel(bool& vCancel) override { vCancel = mInterrupted != nullptr && mInterrupted->load(); }

    // Lists the text as the window does: split at every CR LF, each piece one line.
    void Report(const Text& vInfo) override {
        if (!mVerbose || vInfo.empty()) return;
        std::string lines;
        for (const TextView piece : SplitAtLineEnds(vInfo)) {
            lines += TextToUtf8(piece);
            lines += '\n';
        }
        mConsole.OutRaw(lines);
    }

private:
    Console& mConsole;
    bool mVerbose;
    const std::atomic<bool>* mInterrupted;
};

}  // namespace

int RunGenerateMode(const ModeRun& run) {
    const CliOptions& options = run.Options;
    Console& con = run.Con;
    const bool check = options.Mode == CliMode::Check;
    const std::string directory = options.Directory.empty() ? "." : options.Directory;

    std::unique_ptr<PrivateDirectory> scratch;
    std::string target = directory;
    if (check) {
        scratch = std::make_unique<PrivateDirectory>(TempRootOf(run.Context));
        if (scratch->Path().empty()) {
            con.Err(kProgram + std::string("cannot create a temporary directory in ") + TempRootOf(run.Context) + ": " +
                    std::strerror(errno));
            return cliexit::ModuleNotWritten;
        }
        target = scratch->Path();
    }
    const std::string tblPath = ModulePath(target, kTblModule);
    const std::string qryPath = ModulePath(target, kQryModule);

    TerminalPrompt prompt(con, run.Context.Interactive, run.Context.PromptInput);
    ProgressLine progress(con);
    CliEvents events(con, options.Verbosity == CliVerbosity::Verbose, run.Context.Interrupted);

    MorvaneServices services;
    services.Engine = run.Context.Engine;
    services.Files = run.Files();
    services.Clock = run.Context.Clock ? run.Context.Clock : SystemClock();
    services.Prompt = &prompt;
    services.Progress = (con.ErrIsTerminal() && !run.Quiet()) ? &progress : nullptr;

    RunOutcome outcome;
    {
        CDbMorvane generator(std::move(services));
        generator.SetEvents(&events);
        const bool opened =
            generator.Init(Utf8ToText(options.Database), Utf8ToText(tblPath), Utf8ToText(qryPath), true);
        if (opened) generator.Run();
        outcome = generator.Outcome();
        // The generator closes the database when it goes.
    }
    con.ClearStatus();
    if (outcome.State == RunState::OpenFailed) {
        con.Err(CannotOpenMessage(options.Database, outcome));
        return cliexit::DatabaseNotOpened;
    }
    if (run.Interrupted() || outcome.State == RunState::Cancelled) {
        if (!run.Quiet()) {
            con.Err(kProgram + std::string(check ? "cancelled"
                                                 : "cancelled; the modules in '" + directory + "' are incomplete"));
        }
        return cliexit::Cancelled;
    }
    if (outcome.State == RunState::Failed) {
        con.Err(WriteFailureMessage(outcome, prompt, run.Context.Interactive));
        return cliexit::ModuleNotWritten;
    }
    if (check) return CompareModules(run, directory, tblPath, qryPath);
    if (!run.Quiet()) {
        for (const RunBackup& backup : outcome.Backups) {
            con.Out("Saved " + TextToUtf8(backup.ModulePath) + " as " + TextToUtf8(backup.BackupPath));
        }
        con.Out("Wrote " + tblPath);
        con.Out("Wrote " + qryPath);
    }
    return cliexit::Written;
}

}  // namespace morvane
