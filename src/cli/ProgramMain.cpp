#include "cli/ProgramMain.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <utility>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/CommandLineRun.h"
#include "cli/Console.h"
#include "platform/InterruptFlag.h"
#include "platform/ProgramConsole.h"
#include "platform/SecretInput.h"
#include "diagnostics/CDebugNull.h"
#include "diagnostics/modDbgTraceIf.h"
#include "diagnostics/modToolDbg.h"

namespace morvane {

namespace {

// What a run that reads a database needs of the program's surroundings, taken only then (help,
// version and usage errors need none of it).
void PrepareReading(Console& console) {
    // Only what a run uses is taken from the user's environment, each once: the header's date
    // and time (LC_TIME, in the multibyte text of LC_CTYPE) and the system's error texts
    // (LC_MESSAGES). Numbers stay in the C form, as the generated Basic source needs them; the
    // other categories are never used, and loading all of them was most of the start's reading.
    std::setlocale(LC_CTYPE, "");
    std::setlocale(LC_TIME, "");
#ifdef LC_MESSAGES
    std::setlocale(LC_MESSAGES, "");
#endif
    InitLogs();
    try {
        DbgInit(nullptr, u"morvane-gen", false, true);
    } catch (...) {
        // Without the working sink the run still goes on; its traces are lost.
        console.Err("morvane-gen: warning: the trace sink could not be created; traces are not shown");
        DbgInit(std::make_shared<CDebugNull>(), u"morvane-gen", false, true);
    }
}

// The end of a program whose run left its generator in kept: the modules are written and closed
// by then, the standard streams are flushed here, and what is left is memory and an open
// database file, which the system takes back at once without freeing it piece by piece.
[[noreturn]] void EndQuickly(int status) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace

int MorvaneGenMain(int argc, char** argv, std::shared_ptr<ISchemaEngine> engine,
                   std::function<std::string()> readerProblem, ProgramEnd end) {
    // Before anything that may start a program (the trace sink starts a viewer): none inherits it.
    Secret fromEnvironment = platform::TakePasswordVariable();

    platform::PrepareStandardStreams();
    const std::vector<std::string> arguments = platform::ProgramArguments(argc, argv);
    // Started by a double-click, the console would close before anyone could read a word.
    if (platform::StartedOnItsOwnConsole(arguments.size())) {
        std::cout << CliUsageText();
        platform::WaitForKeyToClose();
        return 0;
    }
    Console console(std::cout, std::cerr, platform::IsTerminal(2));
    InterruptFlag::Install();

    CliContext context;
    context.Engine = std::move(engine);
    context.ReaderProblem = std::move(readerProblem);
    context.Con = &console;
    context.Interactive = platform::IsTerminal(0) && platform::IsTerminal(2);
    context.PromptInput = 0;
    context.Interrupted = &InterruptFlag::Flag();
    context.TakePasswordVariable = [&fromEnvironment] { return std::move(fromEnvironment); };
    context.BeforeRun = [&console] { PrepareReading(console); };
    std::vector<std::shared_ptr<void>> kept;
    if (end == ProgramEnd::Quick) context.KeptToExit = &kept;

    const int status = RunMorvaneGen(arguments, context);
    DbgReset();
    if (!kept.empty()) EndQuickly(status);
    return status;
}

}  // namespace morvane
