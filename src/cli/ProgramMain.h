#pragma once
// The program morvane-gen around its run: the locale, the standard streams, the stop signals
// and the trace sink, then RunMorvaneGen with the given schema engine.

#include <functional>
#include <memory>
#include <string>

#include "generator/SchemaSource.h"

namespace morvane {

// readerProblem: see CliContext::ReaderProblem (unset: the engine needs no program of its own).
[[nodiscard]] int MorvaneGenMain(int argc, char** argv, std::shared_ptr<ISchemaEngine> engine,
                                 std::function<std::string()> readerProblem = {});

}  // namespace morvane
