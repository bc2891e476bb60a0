// morvane-gen: writes the two modules of a database from a shell, with the same generator,
// texts, backups and traces as the window.

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "cli/CommandLineRun.h"
#include "cli/Console.h"
#include "cli/InterruptFlag.h"
#include "cli/platform/ProgramConsole.h"
#include "cli/platform/SecretInput.h"
#include "diagnostics/CDebugNull.h"
#include "diagnostics/modDbgTraceIf.h"
#include "diagnostics/modToolDbg.h"
#include "jet/JetSchemaEngine.h"
#include "jet/ReaderLocation.h"

namespace {

// What is wrong with the reader program, in the words of a message; empty when it is there and
// may be started. The reader of $MORVANE_JET_READER is the only candidate when that is set.
std::string ReaderProblemText() {
    using namespace morvane;
    std::vector<std::filesystem::path> candidates;
    std::filesystem::path found;
    if (const char* env = std::getenv("MORVANE_JET_READER"); env != nullptr && *env != '\0') {
        candidates.emplace_back(env);
        std::error_code ec;
        if (std::filesystem::is_regular_file(env, ec)) found = env;
    } else {
        const ReaderLocation location = LocateJetReader();
        candidates = location.LookedAt;
        found = location.Found;
    }
    std::string looked;
    for (const auto& candidate : candidates) looked += (looked.empty() ? "" : ", ") + candidate.string();
    if (found.empty()) {
        return std::string("the reader program ") + kJetReaderName + " is missing (looked for " + looked + ")";
    }
    if (const std::string problem = platform::StartProblem(found); !problem.empty()) {
        return "the reader program " + found.string() + " cannot be started: " + problem;
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    using namespace morvane;
    // The header's date and time take the user's forms; numbers stay in the C form, as the
    // generated Basic source needs them.
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");

    // Before anything that may start a program (the trace sink starts a viewer): none inherits it.
    Secret fromEnvironment = platform::TakePasswordVariable();

    platform::PrepareStandardStreams();
    Console console(std::cout, std::cerr, platform::IsTerminal(2));
    InterruptFlag::Install();

    InitLogs();
    try {
        DbgInit(nullptr, u"morvane-gen", false, true);
    } catch (...) {
        // Without the working sink the run still goes on; its traces are lost.
        console.Err("morvane-gen: warning: the trace sink could not be created; traces are not shown");
        DbgInit(std::make_shared<CDebugNull>(), u"morvane-gen", false, true);
    }

    CliContext context;
    context.EngineFor = [](const std::string& readerBackend) {
        JetEngineOptions options;
        options.ReaderBackend = readerBackend;
        return std::make_shared<JetSchemaEngine>(options);
    };
    context.ReaderProblem = [] { return ReaderProblemText(); };
    context.Con = &console;
    context.Interactive = platform::IsTerminal(0) && platform::IsTerminal(2);
    context.PromptInput = 0;
    context.Interrupted = &InterruptFlag::Flag();
    context.TakePasswordVariable = [&fromEnvironment] { return std::move(fromEnvironment); };

    const int status = RunMorvaneGen(platform::ProgramArguments(argc, argv), context);
    DbgReset();
    return status;
}
