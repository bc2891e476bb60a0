#pragma once
// One run of morvane-gen, from its arguments to its exit status, with everything that touches
// the outside world given in the context: the schema engine, the file layer, the clock, the
// console, whether a terminal can be asked, and the Ctrl-C flag.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "generator/MorvaneHost.h"
#include "generator/SchemaSource.h"
#include "text/Secret.h"

namespace morvane {

class Console;

// Exit status of morvane-gen.
namespace cliexit {
inline constexpr int Written = 0;
inline constexpr int Differences = 1;
inline constexpr int Usage = 2;
inline constexpr int DatabaseNotOpened = 3;
inline constexpr int ModuleNotWritten = 4;
inline constexpr int ReadsFailed = 5;  // both modules written, but reads failed on the way
inline constexpr int Cancelled = 130;  // SIGINT; SIGTERM and SIGHUP give 128 + their number
}  // namespace cliexit

struct CliContext {
    std::shared_ptr<ISchemaEngine> Engine;  // for every mode that opens a database
    // Asked when a database could not be opened: what is wrong with the reader program (it is
    // missing or cannot be started, and where it was looked for); empty when nothing is.
    std::function<std::string()> ReaderProblem;
    std::shared_ptr<IFileSystem> Files;  // default: RealFileSystem()
    std::shared_ptr<IClock> Clock;       // default: SystemClock()
    Console* Con = nullptr;              // required
    bool Interactive = false;            // a terminal can be asked (standard input and error)
    int PromptInput = 0;                 // where the answers of the locked question come from
    // The first stop signal (SIGINT, SIGTERM, SIGHUP), 0 while none came; unset: never.
    const std::atomic<int>* Interrupted = nullptr;
    std::string TempRoot;  // where --check generates; default: $TMPDIR or /tmp
    // Takes MORVANE_PASSWORD out of the environment (platform::TakePasswordVariable); unset:
    // the variable is not looked at.
    std::function<Secret()> TakePasswordVariable;
    // Called once, after the options are read and before a mode that reads a database runs
    // (the program takes the user's locale and starts its trace sink there); unset: nothing.
    std::function<void()> BeforeRun;
    // Where a run leaves its generator, with the whole schema it holds, once the modules are
    // closed, for a program that ends without freeing them; unset: they are freed at once.
    std::vector<std::shared_ptr<void>>* KeptToExit = nullptr;
};

// args: the arguments after the program name.
[[nodiscard]] int RunMorvaneGen(const std::vector<std::string>& args, CliContext& context);

// DIRECTORY + "/" + file name; "." for an empty directory, no doubled separator.
[[nodiscard]] std::string ModulePath(const std::string& directory, const std::string& fileName);

}  // namespace morvane
