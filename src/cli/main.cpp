// morvane-gen: writes the two modules of a database from a shell, with the same generator,
// texts, backups and traces as the window.

#include <clocale>
#include <iostream>
#include <unistd.h>

#include "cli/CommandLineRun.h"
#include "cli/Console.h"
#include "cli/InterruptFlag.h"
#include "diagnostics/CDebugNull.h"
#include "diagnostics/modDbgTraceIf.h"
#include "diagnostics/modToolDbg.h"
#include "jet/JetSchemaEngine.h"

int main(int argc, char** argv) {
    using namespace morvane;
    // The header's date and time take the user's forms; numbers stay in the C form, as the
    // generated Basic source needs them.
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");

    Console console(std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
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
    context.Engine = std::make_shared<JetSchemaEngine>();
    context.Con = &console;
    context.Interactive = ::isatty(STDIN_FILENO) == 1 && ::isatty(STDERR_FILENO) == 1;
    context.PromptInput = STDIN_FILENO;
    context.Interrupted = &InterruptFlag::Flag();

    const int status = RunMorvaneGen(std::vector<std::string>(argv + 1, argv + argc), context);
    DbgReset();
    return status;
}
