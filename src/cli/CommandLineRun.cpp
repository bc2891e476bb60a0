// From the arguments to the mode that runs, with the trace listener of the console around it.
#include "cli/CommandLineRun.h"

#include <utility>

#include "cli/CliMessages.h"
#include "cli/CliModes.h"
#include "cli/CliOptions.h"
#include "cli/Console.h"
#include "cli/StderrLog.h"
#include "diagnostics/modToolDbg.h"

namespace morvane {

namespace {

// Registers a trace listener for the lifetime of the object.
class ListenerScope {
public:
    explicit ListenerScope(std::shared_ptr<ILog> log) : mLog(std::move(log)) { LogAdd(mLog); }
    ~ListenerScope() { LogRemove(mLog); }
    ListenerScope(const ListenerScope&) = delete;
    ListenerScope& operator=(const ListenerScope&) = delete;

private:
    std::shared_ptr<ILog> mLog;
};

}  // namespace

std::string ModulePath(const std::string& directory, const std::string& fileName) {
    std::string dir = directory.empty() ? "." : directory;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (dir == "/") return dir + fileName;
    return dir + "/" + fileName;
}

int RunMorvaneGen(const std::vector<std::string>& args, CliContext& context) {
    Console& con = *context.Con;
    const CliParseResult parsed = ParseCliOptions(args);
    if (!parsed.Options) {
        con.Err(kProgram + parsed.Error);
        con.Err("Try 'morvane-gen --help' for more information.");
        return cliexit::Usage;
    }
    const CliOptions& options = *parsed.Options;
    if (options.Mode == CliMode::Help) {
        con.OutRaw(CliUsageText());
        return cliexit::Written;
    }
    if (options.Mode == CliMode::Version) {
        con.Out(CliVersionText());
        return cliexit::Written;
    }
    auto log = std::make_shared<StderrLog>(con, options.Verbosity == CliVerbosity::Verbose);
    ListenerScope listening(log);
    const ModeRun run{options, context, con};
    const int status = options.Mode == CliMode::Schema ? RunSchemaMode(run) : RunGenerateMode(run);
    con.Flush();
    return status;
}

}  // namespace morvane
