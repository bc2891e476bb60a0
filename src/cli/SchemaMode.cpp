// --schema: opens the database and writes its report, without a generator.
#include "cli/CliMessages.h"
#include "cli/CliModes.h"
#include "cli/Console.h"
#include "cli/SchemaReport.h"

namespace morvane {

int RunSchemaMode(const ModeRun& run) {
    const Text path = Utf8ToText(run.Options.Database);
    // The open fails as the generator's would, and is worded by the same message.
    RunOutcome open;
    open.State = RunState::OpenFailed;
    open.FailedStep = RunStep::Open;
    open.FailedPath = path;
    std::shared_ptr<IDatabase> database;
    if (const Text cause = run.Files()->NoFileCause(path); !cause.empty()) {
        open.NoDatabaseFile = true;
        open.Error = ErrRecord{errc::FileNotFound, u"morvane-gen", cause};
    } else {
        const std::shared_ptr<ISchemaEngine> engine = run.Engine();
        // Asked for its password when the database refuses to open without it.
        do {
            open.Error.reset();
            try {
                database = run.Passwords.Password().Empty() ? engine->OpenDatabase(path)
                                                            : engine->OpenWithPassword(path, run.Passwords.Password());
            } catch (...) {
                open.Error = RecordOfCurrentException();
            }
        } while (!database && run.Passwords.AskAgain(open, run.Options.Database));
    }
    if (run.Passwords.Interrupted()) {
        if (!run.Quiet()) run.Con.Err(kProgram + std::string("cancelled"));
        return run.StopStatus();
    }
    if (!database) {
        const std::string readerProblem =
            !open.NoDatabaseFile && run.Context.ReaderProblem ? run.Context.ReaderProblem() : std::string();
        run.Con.Err(CannotOpenMessage(run.Options.Database, open, readerProblem));
        return cliexit::DatabaseNotOpened;
    }
    SchemaReportSettings settings;
    for (const std::string& prefix : run.Options.TablePrefixes) settings.TablePrefixes.push_back(Utf8ToText(prefix));
    for (const std::string& prefix : run.Options.QueryPrefixes) settings.QueryPrefixes.push_back(Utf8ToText(prefix));
    settings.UserObjectsOnly = run.Options.UserObjectsOnly;
    const bool complete = WriteSchemaReport(
        *database, path, run.Con.OutStream(), [&] { return run.Interrupted(); }, settings);
    run.Con.OutStream().flush();
    Step([&] { database->Close(); });
    if (!complete || run.Interrupted()) {
        if (!run.Quiet()) run.Con.Err(kProgram + std::string("cancelled; the JSON on standard output is incomplete"));
        return run.StopStatus();
    }
    return cliexit::Written;
}

}  // namespace morvane
