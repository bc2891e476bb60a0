#pragma once
// The trace facade: the program's one trace object and the routines every subsystem traces with.

#include <memory>

#include "diagnostics/IDebug.h"
#include "text/Text.h"

namespace morvane {

// The program's trace object; unset until DbgInit.
extern std::shared_ptr<IDebug> gDbg;

[[nodiscard]] std::shared_ptr<IDebug> DbgObject();

// Makes rDbg the trace object (a new CDebug when rDbg is unset) and initialises it.
void DbgInit(const std::shared_ptr<IDebug>& rDbg, const Text& vPreFix, bool vStopOnError, bool vWriteToFile);

// Trace through gDbg. Before DbgInit (or after DbgReset) they do nothing and return true.
bool DbgTrace(const Text& sFunction, const Text& msg);
// With vPrintErr and an error being handled, the error's source, number and description follow
// msg. Never changes the error being handled.
bool DbgTraceError(const Text& sFunction, const Text& msg, bool vPrintErr = false);

// Drops the trace object (tests and program end).
void DbgReset();

// Creates the working sink for DbgInit with an unset reference. Defined with the working sink.
[[nodiscard]] std::shared_ptr<IDebug> CreateDefaultDebug();

}  // namespace morvane
