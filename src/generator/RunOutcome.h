#pragma once
// How one run of the generator ended, for the front ends: whether both modules were written,
// the walk was cancelled or a step failed (with the module, the step and the error record), what
// each module holds, and how many reads and names went wrong on the way.
//
// The generator fills it as it goes (Init for the open, Run for the rest); the command line turns
// it into messages and an exit status, the window into its status line.

#include <cstdint>
#include <optional>
#include <vector>

#include "text/Err.h"
#include "text/Text.h"

namespace morvane {

enum class RunState {
    NotRun,      // Init not called, or Run not yet called after a successful Init
    OpenFailed,  // Init could not open the database (Error holds the cause)
    Written,     // both modules written to the end
    Cancelled,   // the owner asked to stop; the modules written so far stay
    Failed,      // a step ended the run (FailedModule, FailedStep, FailedPath, Error)
};

enum class RunModule { None, TblDefs, QryDefs };

// The step of a module that failed.
enum class RunStep {
    None,
    Open,    // opening the database (Init)
    Backup,  // moving an existing module aside
    Create,  // creating the new module file
    Write,   // writing the header or a block
    Close,   // closing the module file
    Walk,    // reading the schema outside a single object (the list of tables or queries)
};

// One backup made: the module's path and the backup it was moved to.
struct RunBackup {
    Text ModulePath;
    Text BackupPath;
};

// What one module holds after the run, and what was left out of it.
struct ModuleCounts {
    std::int32_t Considered = 0;     // tables (queries) the walk looked at, system ones included
    std::int32_t Blocks = 0;         // blocks of constants written
    std::int32_t Enumerations = 0;   // enumerations written (table module only)
    std::int32_t SkippedPrefix = 0;  // left out: the name starts with no registered prefix
    std::int32_t SkippedSystem = 0;  // left out: a system object
    std::int32_t Failed = 0;         // objects whose block could not be read or written
    std::int32_t Warnings = 0;       // warnings traced while this module was written
};

struct RunOutcome {
    RunState State = RunState::NotRun;

    // Where the run failed (State OpenFailed or Failed); the error record is the failure's.
    RunModule FailedModule = RunModule::None;
    RunStep FailedStep = RunStep::None;
    Text FailedPath;
    std::optional<ErrRecord> Error;
    // Init: the database path is no file that can be opened; Error's description says why in
    // the file layer's words (no "(error n)" belongs to it).
    bool NoDatabaseFile = false;

    ModuleCounts Tables;
    ModuleCounts Queries;
    std::vector<RunBackup> Backups;
    // Files read besides the database (those of linked tables), in the order first read.
    std::vector<Text> FilesRead;

    // Error traces written during the run (reads that failed, values that could not be used):
    // a run that wrote both modules with ErrorTraces > 0 is incomplete and says so.
    std::int32_t ErrorTraces = 0;
    // Warnings traced during Init and the run, the schema source's included (each one also in
    // the Warnings of the module being written, those of the open in the table module's).
    std::int32_t WarningTraces = 0;
    // Quoted names that the module's code page cannot hold, so that they can never match their
    // object (one warning trace each).
    std::int32_t UnmatchableNames = 0;

    [[nodiscard]] bool Complete() const noexcept { return State == RunState::Written && ErrorTraces == 0; }
};

}  // namespace morvane
