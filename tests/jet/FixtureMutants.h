#pragma once
// The corpus of damaged fixtures that the robustness test reads through the reader and the
// backend comparison reads through both backends: mutant i is a damaged copy of seed i % 8,
// made by a generator seeded with i, so that every test sees the same 2,000 files.

#include <random>
#include <string>
#include <vector>

#include "generator/SchemaSource.h"

namespace morvane::jettest {

// The generator's walk over a database: every table's properties, fields and records, every
// query's fields and parameters. Throws the first failure.
void WalkEverything(IDatabase& db);

inline constexpr int kFixtureMutants = 2000;

// The seed fixtures, relative to the shared Access fixtures.
[[nodiscard]] const std::vector<std::string>& MutantSeedNames();
// Their bytes (read from MORVANE_ACCESS_FIXTURES).
[[nodiscard]] std::vector<std::string> ReadMutantSeeds();
// Mutant i of the corpus.
[[nodiscard]] std::string FixtureMutant(const std::vector<std::string>& seeds, int i);

// One damaged copy: bit flips, overwritten integers, page numbers past the end, truncation (also
// at page boundaries), zeroed or duplicated pages,
// mostly in the first pages where the header, the catalog and the small tables lie.
[[nodiscard]] std::string Mutate(const std::string& seed, std::mt19937& rng);

}  // namespace morvane::jettest
