#pragma once
// Every database file the comparisons read: the shared Access fixtures, the project's own (the
// end-to-end fixtures, the example, and the writer's test descriptions written for this run
// by morvane-mkdb), sorted by path.

#include <functional>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace morvane::backendtest {

// Writes the descriptions' databases into written. Fails the test (and returns what it has)
// when one cannot be written.
[[nodiscard]] std::vector<std::string> EveryDatabase(const testkit::TempDir& written);

// Runs work(0) ... work(count - 1) on a few threads.
void InParallel(int count, const std::function<void(int)>& work);

}  // namespace morvane::backendtest
