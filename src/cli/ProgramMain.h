#pragma once
// The program morvane-gen around its run: the locale, the standard streams, the stop signals
// and the trace sink, then RunMorvaneGen with the given schema engine.

#include <functional>
#include <memory>
#include <string>

#include "generator/SchemaSource.h"

namespace morvane {

// How the program ends after a run that wrote its modules. Release: everything is freed first, as
// a front end wants whose engine has a reader process to end politely. Quick: the generator
// with the whole schema is left to the system, which takes it back at the exit at once.
enum class ProgramEnd { Release, Quick };

// readerProblem: see CliContext::ReaderProblem (unset: the engine needs no program of its own).
[[nodiscard]] int MorvaneGenMain(int argc, char** argv, std::shared_ptr<ISchemaEngine> engine,
                                 std::function<std::string()> readerProblem = {}, ProgramEnd end = ProgramEnd::Release);

}  // namespace morvane
