#pragma once

#include "JetDescription.h"

namespace morvane::jetwriter {

// A large, regular description for benchmarks. With vTables = 2000: 2,000 tables of 30 columns,
// every fourth of them a type table with 1,000 records, and 2,000 queries of 15 result fields
// and 2 declared parameters. Smaller counts scale all of it down alike.
[[nodiscard]] DatabaseDesc SyntheticDescription(int vTables);

}  // namespace morvane::jetwriter
