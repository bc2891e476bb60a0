#pragma once

#include "PageFile.h"

namespace morvane::jetwriter::jetfile {

// Page 0: the Jet 4 header with an empty password, its masked area RC4-scrambled as Jet 4
// readers expect it.
void WriteHeader(PageFile& file, double created);

}  // namespace morvane::jetwriter::jetfile
