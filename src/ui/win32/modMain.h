#pragma once
// Start-up of the Windows window: sets up the diagnostics and shows the main window modally;
// the program ends when it closes.

#include <memory>

#include "diagnostics/IDebug.h"
#include "generator/SchemaSource.h"
#include "text/Err.h"
#include "text/Text.h"
#include "ui/StartUp.h"

namespace morvane::win32 {

// The trace object made at start; kept until the program ends.
extern std::shared_ptr<IDebug> mDebug;

// The program's entry procedure: listener registry, trace object, DbgInit, then the window.
void Main();
// Creates a main window and shows it modally; returns when it has been closed.
void ShowMainForm();

// The schema source the window reads databases with (shared by every view).
using morvane::CreateSchemaEngine;
// The text of the message box of an unhandled failure: its number, description and source.
[[nodiscard]] Text UnhandledFailureText(const ErrRecord& failure);
// Shows an unhandled failure in a message box.
void ShowUnhandledFailure(const ErrRecord& failure);

}  // namespace morvane::win32
