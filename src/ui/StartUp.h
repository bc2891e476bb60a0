#pragma once
// What the start-up of every view of the window shares: the schema source the window reads
// databases with, and the text that shows an unhandled failure.

#include <memory>

#include "generator/SchemaSource.h"
#include "text/Err.h"
#include "text/Text.h"

namespace morvane {

// The Jet schema source where the build has a database reader; else one whose every open fails
// with a message that says so.
[[nodiscard]] std::shared_ptr<ISchemaEngine> CreateSchemaEngine();

// "Run-time error 'N':", the description and the source, the lines ended with lineEnd.
[[nodiscard]] Text UnhandledFailureText(const ErrRecord& failure, TextView lineEnd);

}  // namespace morvane
