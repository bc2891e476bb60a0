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

    // Whether the reports are shown (-v).
    [[nodiscard]] bool Shown() const noexcept { return mVerbose; }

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

namespace {

// The two module paths of a run.
struct ModulePaths {
    std::string Directory;
    std::string Tbl;
    std::string Qry;
};

MorvaneServices ServicesOf(const ModeRun& run, const std::shared_ptr<MemoryFileSystem>& memory, TerminalPrompt& prompt,
                           ProgressLine& progress) {
    const CliOptions& options = run.Options;
    MorvaneServices services;
    services.Engine = run.Engine();
    services.Files = memory ? std::shared_ptr<IFileSystem>(memory) : run.Files();
    services.Clock = run.Context.Clock ? run.Context.Clock : SystemClock();
    services.Prompt = &prompt;
    services.Progress = (run.Con.ErrIsTerminal() && !run.Quiet()) ? &progress : nullptr;
    services.TablePrefixes = TextsOf(options.TablePrefixes);
    services.QueryPrefixes = TextsOf(options.QueryPrefixes);
    return services;
}

// A database that refuses to open without its password is asked for it, and a new generator
// opens it again: Init comes before any file is moved or written.
RunOutcome OpenAndRun(const ModeRun& run, const MorvaneServices& services, CliEvents& events,
                      const ModulePaths& paths) {
    RunOutcome outcome;
    for (bool again = true; again;) {
        MorvaneServices attempt = services;
        attempt.Password = run.Passwords.Password();
        auto generator = std::make_unique<CDbMorvane>(std::move(attempt));
        generator->SetEvents(&events);
        // The text of the reports is made only when -v shows it.
        const bool opened = generator->Init(Utf8ToText(run.Options.Database), Utf8ToText(paths.Tbl),
                                            Utf8ToText(paths.Qry), events.Shown());
        again = !opened && run.Passwords.AskAgain(generator->Outcome(), run.Options.Database);
        if (again) continue;
        if (opened) generator->Run();
        outcome = generator->Outcome();
        // The generator closes the database when it goes; after a run its module files are
        // closed, so a program on its way out may keep it instead.
        if (opened && run.Context.KeptToExit != nullptr) run.Context.KeptToExit->push_back(std::move(generator));
    }
    return outcome;
}

// Every module moved aside is named, also when the run did not get to the end, and one that has
// nothing new in its place says how to put it back.
void ReportBackups(const ModeRun& run, const RunOutcome& outcome) {
    if (!run.Quiet()) {
        for (const std::string& line : BackupLines(outcome)) run.Con.Out(line);
    }
    const std::shared_ptr<IFileSystem> files = run.Files();
    for (const std::string& line : UndoLines(outcome, [&](const Text& path) { return files->FileExists(path); })) {
        run.Con.Err(line);
    }
}

// --check: the modules made in memory against those on disk.
int CompareInMemory(const ModeRun& run, const ModulePaths& paths, MemoryFileSystem& memory) {
    const std::string* tbl = memory.Bytes(Utf8ToText(paths.Tbl));
    const std::string* qry = memory.Bytes(Utf8ToText(paths.Qry));
    if (tbl == nullptr || qry == nullptr) {
        run.Con.Err(kProgram + std::string("the generator wrote no module; nothing was compared"));
        return cliexit::ModuleNotWritten;
    }
    return CompareModules(run, paths.Directory, *tbl, *qry);
}

// The lines of a run that wrote both modules.
void ReportWritten(const ModeRun& run, const RunOutcome& outcome, const ModulePaths& paths) {
    Console& con = run.Con;
    const auto tablePrefixes = ShownPrefixes(run.Options.TablePrefixes, "tbl");
    const auto queryPrefixes = ShownPrefixes(run.Options.QueryPrefixes, "qry");
    for (const std::string& line : BackupLines(outcome)) con.Out(line);
    for (const Text& read : outcome.FilesRead) con.Out("Read " + TextToUtf8(read));
    con.Out("Wrote " + paths.Tbl);
    con.Out("Wrote " + paths.Qry);
    con.Out(TableSummaryLine(outcome.Tables, tablePrefixes));
    con.Out(QuerySummaryLine(outcome.Queries, queryPrefixes));
    if (const std::string hint = TableHint(outcome.Tables, tablePrefixes); !hint.empty()) con.Out(hint);
    if (const std::string hint = QueryHint(outcome.Queries, queryPrefixes); !hint.empty()) con.Out(hint);
}

// The run's end as lines and an exit status.
int EndOfRun(const ModeRun& run, const RunOutcome& outcome, const ModulePaths& paths, TerminalPrompt& prompt,
             MemoryFileSystem* memory) {
    Console& con = run.Con;
    const bool check = memory != nullptr;
    // A stop signal that came after both modules were closed stopped nothing: they are complete.
    if (outcome.State == RunState::Cancelled || (run.Interrupted() && outcome.State != RunState::Written)) {
        if (!check) ReportBackups(run, outcome);
        if (!run.Quiet()) {
            con.Err(kProgram + std::string(check
                                               ? "cancelled"
                                               : "cancelled; the modules in '" + paths.Directory + "' are incomplete"));
        }
        return run.StopStatus();
    }
    if (outcome.State == RunState::Failed) {
        if (!check) ReportBackups(run, outcome);
        con.Err(WriteFailureMessage(outcome, prompt, run.Context.Interactive));
        return cliexit::ModuleNotWritten;
    }
    if (check && outcome.ErrorTraces > 0) {
        con.Err(ReadsFailedMessage(run.Options.Database, outcome, check));
        return cliexit::ReadsFailed;
    }
    if (check) return CompareInMemory(run, paths, *memory);
    if (!run.Quiet()) ReportWritten(run, outcome, paths);
    if (outcome.ErrorTraces > 0) {
        con.Err(ReadsFailedMessage(run.Options.Database, outcome, check));
        return cliexit::ReadsFailed;
    }
    return cliexit::Written;
}

}  // namespace

int RunGenerateMode(const ModeRun& run) {
    const CliOptions& options = run.Options;
    Console& con = run.Con;
    ModulePaths paths;
    paths.Directory = options.Directory.empty() ? "." : options.Directory;
    paths.Tbl = ModulePath(paths.Directory, kTblModule);
    paths.Qry = ModulePath(paths.Directory, kQryModule);

    // --check generates into memory: the module paths (and their backups) are the memory's,
    // so nothing on disk is touched.
    std::shared_ptr<MemoryFileSystem> memory;
    if (options.Mode == CliMode::Check) {
        memory = std::make_shared<MemoryFileSystem>(run.Files(),
                                                    std::vector<Text>{Utf8ToText(paths.Tbl), Utf8ToText(paths.Qry)});
    }

    TerminalPrompt prompt(con, run.Context.Interactive, run.Context.PromptInput, run.Context.Interrupted);
    ProgressLine progress(con);
    CliEvents events(con, options.Verbosity == CliVerbosity::Verbose, run.Context.Interrupted);
    const RunOutcome outcome = OpenAndRun(run, ServicesOf(run, memory, prompt, progress), events, paths);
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
    return EndOfRun(run, outcome, paths, prompt, memory.get());
}

}  // namespace morvane
