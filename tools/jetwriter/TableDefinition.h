#pragma once

#include "PhysTable.h"

namespace morvane::jetwriter::jetfile {

// The table definition page (or pages) of a table whose rows and maps are written. Throws
// DescriptionError for a definition beyond 64 pages.
void WriteTableDefinition(PageFile& file, const PhysTable& t);

}  // namespace morvane::jetwriter::jetfile
