#pragma once
// The modes of morvane-gen after its options were read: the schema report, writing the modules,
// and --check, which writes them into a private directory and compares. Each returns the exit
// status.

#include <memory>
#include <string>

#include "cli/CliOptions.h"
#include "cli/CommandLineRun.h"
#include "cli/PasswordSource.h"

namespace morvane {

inline constexpr const char* kTblModule = "modDbTblDefs.bas";
inline constexpr const char* kQryModule = "modDbQryDefs.bas";

// What every mode works with. Options holds the prefixes in effect (the options', else
// morvane.ini's; empty: the built-in ones).
struct ModeRun {
    const CliOptions& Options;
    CliContext& Context;
    Console& Con;
    PasswordSource& Passwords;

    [[nodiscard]] bool Quiet() const { return Options.Verbosity == CliVerbosity::Quiet; }
    [[nodiscard]] bool Interrupted() const {
        return Context.Interrupted != nullptr && Context.Interrupted->load() != 0;
    }
    // The exit status of a run stopped by a signal: 128 + its number (130 for Ctrl-C).
    [[nodiscard]] int StopStatus() const {
        const int signal = Context.Interrupted != nullptr ? Context.Interrupted->load() : 0;
        return signal > 0 ? 128 + signal : cliexit::Cancelled;
    }
    [[nodiscard]] std::shared_ptr<IFileSystem> Files() const {
        return Context.Files ? Context.Files : RealFileSystem();
    }
    [[nodiscard]] std::shared_ptr<ISchemaEngine> Engine() const { return Context.Engine; }
};

// --schema: the JSON report of the database on standard output.
[[nodiscard]] int RunSchemaMode(const ModeRun& run);
// Writes both modules into the directory or, with --check, compares them with it.
[[nodiscard]] int RunGenerateMode(const ModeRun& run);
// --check: the generated modules (their bytes) against those in directory, a diff for each
// that differs.
[[nodiscard]] int CompareModules(const ModeRun& run, const std::string& directory, const std::string& tblGenerated,
                                 const std::string& qryGenerated);

}  // namespace morvane
