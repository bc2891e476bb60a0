// Writing the modules: the generator wired to the console, the terminal prompt and Ctrl-C, and
// the run's outcome turned into lines and an exit status.
#include <cerrno>
#include <cstring>
#include <memory>

#include "cli/CliMessages.h"
#include "cli/CliModes.h"
#include "cli/Console.h"
#include "cli/MemoryFileSystem.h"
#include "cli/ProgressLine.h"
#include "cli/TerminalPrompt.h"
#include "generator/CDbMorvane.h"

namespace morvane {

namespace {

// The owner's side of the generator's events.
class CliEvents final : public IMorvaneEvents {
public:
    CliEvents(Console& console, bool verbose, const std::atomic<int>* interrupted)
        : mConsole(console), mVerbose(verbose), mInterrupted(interrupted) {}

    void checkCancel(bool& vCancel) override { vCancel = mInterrupted != nullptr && mInterrupted->load() != 0; }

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
    const std::atomic<int>* mInterrupted;
};

}  // namespace

namespace {

std::vector<Text> TextsOf(const std::vector<std::string>& utf8) {
    std::vector<Text> texts;
    for (const std::string& item : utf8) texts.push_back(Utf8ToText(item));
    return texts;
}

std::vector<std::string> ShownPrefixes(const std::vector<std::string>& given, const char* builtIn) {
    return given.empty() ? std::vector<std::string>{builtIn} : given;
}

}  // namespace

int RunGenerateMode(const ModeRun& run) {
    const CliOptions& options = run.Options;
    Console& con = run.Con;
    const bool check = options.Mode == CliMode::Check;
    const std::string directory = options.Directory.empty() ? "." : options.Directory;
    const std::string tblPath = ModulePath(directory, kTblModule);
    const std::string qryPath = ModulePath(directory, kQryModule);

    // --check generates into memory: the module paths (and their backups) are the memory's,
    // so nothing on disk is touched.
    std::shared_ptr<MemoryFileSystem> memory;
    if (check) {
        memory = std::make_shared<MemoryFileSystem>(run.Files(),
                                                    std::vector<Text>{Utf8ToText(tblPath), Utf8ToText(qryPath)});
    }

    TerminalPrompt prompt(con, run.Context.Interactive, run.Context.PromptInput, run.Context.Interrupted);
    ProgressLine progress(con);
    CliEvents events(con, options.Verbosity == CliVerbosity::Verbose, run.Context.Interrupted);

    MorvaneServices services;
    services.Engine = run.Engine();
    services.Files = memory ? std::shared_ptr<IFileSystem>(memory) : run.Files();
    services.Clock = run.Context.Clock ? run.Context.Clock : SystemClock();
    services.Prompt = &prompt;
    services.Progress = (con.ErrIsTerminal() && !run.Quiet()) ? &progress : nullptr;
    services.TablePrefixes = TextsOf(options.TablePrefixes);
    services.QueryPrefixes = TextsOf(options.QueryPrefixes);

    RunOutcome outcome;
    // A database that refuses to open without its password is asked for it, and a new generator
    // opens it again: Init comes before any file is moved or written.
    for (bool again = true; again;) {
        MorvaneServices attempt = services;
        attempt.Password = run.Passwords.Password();
        CDbMorvane generator(std::move(attempt));
        generator.SetEvents(&events);
        const bool opened =
            generator.Init(Utf8ToText(options.Database), Utf8ToText(tblPath), Utf8ToText(qryPath), true);
        again = !opened && run.Passwords.AskAgain(generator.Outcome(), options.Database);
        if (again) continue;
        if (opened) generator.Run();
        outcome = generator.Outcome();
        // The generator closes the database when it goes.
    }
    con.ClearStatus();
    if (run.Passwords.Interrupted()) {
        if (!run.Quiet()) con.Err(kProgram + std::string("cancelled; nothing was written"));
        return run.StopStatus();
    }
    if (outcome.State == RunState::OpenFailed) {
        const std::string readerProblem =
            !outcome.NoDatabaseFile && run.Context.ReaderProblem ? run.Context.ReaderProblem() : std::string();
        con.Err(CannotOpenMessage(options.Database, outcome, readerProblem));
        return cliexit::DatabaseNotOpened;
    }
    // Every module moved aside is named, also when the run did not get to the end, and one that
    // has nothing new in its place says how to put it back.
    const auto reportBackups = [&] {
        if (check) return;
        if (!run.Quiet()) {
            for (const std::string& line : BackupLines(outcome)) con.Out(line);
        }
        const std::shared_ptr<IFileSystem> files = run.Files();
        for (const std::string& line : UndoLines(outcome, [&](const Text& path) { return files->FileExists(path); })) {
            con.Err(line);
        }
    };
    // A stop signal that came after both modules were closed stopped nothing: they are complete.
    if (outcome.State == RunState::Cancelled || (run.Interrupted() && outcome.State != RunState::Written)) {
        reportBackups();
        if (!run.Quiet()) {
            con.Err(kProgram +
                    std::string(check ? "cancelled" : "cancelled; the modules in '" + directory + "' are incomplete"));
        }
        return run.StopStatus();
    }
    if (outcome.State == RunState::Failed) {
        reportBackups();
        con.Err(WriteFailureMessage(outcome, prompt, run.Context.Interactive));
        return cliexit::ModuleNotWritten;
    }
    if (check && outcome.ErrorTraces > 0) {
        con.Err(ReadsFailedMessage(options.Database, outcome, check));
        return cliexit::ReadsFailed;
    }
    if (check) {
        const std::string* tbl = memory->Bytes(Utf8ToText(tblPath));
        const std::string* qry = memory->Bytes(Utf8ToText(qryPath));
        if (tbl == nullptr || qry == nullptr) {
            con.Err(kProgram + std::string("the generator wrote no module; nothing was compared"));
            return cliexit::ModuleNotWritten;
        }
        return CompareModules(run, directory, *tbl, *qry);
    }
    if (!run.Quiet()) {
        const auto tablePrefixes = ShownPrefixes(options.TablePrefixes, "tbl");
        const auto queryPrefixes = ShownPrefixes(options.QueryPrefixes, "qry");
        for (const std::string& line : BackupLines(outcome)) con.Out(line);
        for (const Text& read : outcome.FilesRead) con.Out("Read " + TextToUtf8(read));
        con.Out("Wrote " + tblPath);
        con.Out("Wrote " + qryPath);
        con.Out(TableSummaryLine(outcome.Tables, tablePrefixes));
        con.Out(QuerySummaryLine(outcome.Queries, queryPrefixes));
        if (const std::string hint = TableHint(outcome.Tables, tablePrefixes); !hint.empty()) con.Out(hint);
        if (const std::string hint = QueryHint(outcome.Queries, queryPrefixes); !hint.empty()) con.Out(hint);
    }
    if (outcome.ErrorTraces > 0) {
        con.Err(ReadsFailedMessage(options.Database, outcome, check));
        return cliexit::ReadsFailed;
    }
    return cliexit::Written;
}

}  // namespace morvane
