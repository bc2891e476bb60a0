#pragma once
// The modes of morvane-gen after its options were read: the schema report, writing the modules,
// and --check, which writes them into a private directory and compares. Each returns the exit
// status.

#include <memory>
#include <string>

#include "cli/CliOptions.h"
#include "cli/CommandLineRun.h"

namespace morvane {

inline constexpr const char* kTblModule = "modDbTblDefs.bas";
inline constexpr const char* kQryModule = "modDbQryDefs.bas";

// What every mode works with.
struct ModeRun {
    const CliOptions& Options;
    CliContext& Context;
    Console& Con;

    [[nodiscard]] bool Quiet() const { return Options.Verbosity == CliVerbosity::Quiet; }
    [[nodiscard]] bool Interrupted() const { return Context.Interrupted != nullptr && Context.Interrupted->load(); }
    [[nodiscard]] std::shared_ptr<IFileSystem> Files() const { return Context.Files ? Context.Files : RealFileSystem(); }
};

// --schema: the JSON report of the database on standard output.
[[nodiscard]] int RunSchemaMode(const ModeRun& run);
// Writes both modules into the directory or, with --check, compares them with it.
[[nodiscard]] int RunGenerateMode(const ModeRun& run);
// --check: the generated modules against those in directory, a diff for each that differs.
[[nodiscard]] int CompareModules(const ModeRun& run, const std::string& directory, const std::string& tblGenerated,
                                 const std::string& qryGenerated);
// Where --check makes its private directory: the context's, else $TMPDIR, else /tmp.
[[nodiscard]] std::string TempRootOf(const CliContext& context);

}  // namespace morvane
