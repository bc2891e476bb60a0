// From the arguments to the mode that runs, with the trace listener of the console around it.
#include "cli/CommandLineRun.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "cli/CliMessages.h"
#include "cli/CliModes.h"
#include "cli/CliOptions.h"
#include "cli/Console.h"
#include "cli/FileProbe.h"
#include "generator/GeneratorTrace.h"
#include "cli/PasswordSource.h"
#include "generator/ProjectIni.h"
#include "cli/StderrLog.h"
#include "diagnostics/modToolDbg.h"
#include "platform/ProgramPath.h"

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

// The prefixes from morvane.ini beside the database, where the options give none of their kind.
// A malformed file is a usage error that names the file and the line; a key it does not know is
// a warning (not with -q).
int SettleProjectSettings(CliOptions& options, Console& con) {
    const std::string iniPath = ProjectIniPathFor(options.Database);
    std::string text;
    if (!ReadWholeFile(iniPath, text)) {
        std::error_code ec;
        if (std::filesystem::exists(iniPath, ec) && !std::filesystem::is_directory(iniPath, ec)) {
            con.Err(kProgram + iniPath + ": cannot be read: " + std::strerror(errno));
            return cliexit::Usage;
        }
        return cliexit::Written;  // no file: the options and the built-in prefixes
    }
    const ProjectIniResult ini = ParseProjectIni(text);
    if (!ini.Ok()) {
        con.Err(kProgram + iniPath + ":" + std::to_string(ini.ErrorLine) + ": " + ini.Error);
        return cliexit::Usage;
    }
    if (options.Verbosity != CliVerbosity::Quiet) {
        for (const ProjectIniWarning& warning : ini.Warnings) {
            con.Err(kProgram + iniPath + ":" + std::to_string(warning.Line) + ": warning: " + warning.Text);
        }
    }
    if (options.TablePrefixes.empty()) options.TablePrefixes = ini.Settings.TablePrefixes;
    if (options.QueryPrefixes.empty()) options.QueryPrefixes = ini.Settings.QueryPrefixes;
    return cliexit::Written;
}

}  // namespace

std::string ModulePath(const std::string& directory, const std::string& fileName) {
    std::string dir = directory.empty() ? "." : directory;
    const auto isSeparator = [](char c) { return c == '/' || c == static_cast<char>(platform::kDirectorySeparator); };
    while (dir.size() > 1 && isSeparator(dir.back())) dir.pop_back();
    if (dir.size() == 1 && isSeparator(dir[0])) return dir + fileName;  // the root keeps its one separator
    return TextToUtf8(platform::JoinPath(Utf8ToText(dir), Utf8ToText(fileName)));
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
    if (context.BeforeRun) context.BeforeRun();
    CliOptions settled = options;
    if (const int status = SettleProjectSettings(settled, con); status != cliexit::Written) return status;
    PasswordSource passwords(con, context.Interactive, context.PromptInput, context.Interrupted);
    if (const std::string problem = passwords.Load(options, context.TakePasswordVariable); !problem.empty()) {
        con.Err(kProgram + problem);
        return cliexit::Usage;
    }
    // Trace lines (errors and warnings) are in the log file; the console shows them with -v only.
    auto log = std::make_shared<StderrLog>(con, options.Verbosity == CliVerbosity::Verbose);
    ListenerScope listening(log);
    // Without -v each warning is one line of its own (-v shows its trace line; -q nothing).
    const WarningWatch warnings(
        [&con, shown = options.Verbosity == CliVerbosity::Normal](const Text&, const Text& msg) {
            if (shown) con.Err(kProgram + std::string("warning: ") + TextToUtf8(msg));
        });
    const ModeRun run{settled, context, con, passwords};
    const int status = options.Mode == CliMode::Schema ? RunSchemaMode(run) : RunGenerateMode(run);
    con.Flush();
    return status;
}

}  // namespace morvane
