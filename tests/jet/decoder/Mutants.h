#pragma once
// Damaged copies of a Jet file, aimed at the decoder's structures: truncations at page
// boundaries, definition chains that loop or run past the end, row and long value pointers
// past the end or at themselves, and bit flips in the first pages.

#include <random>
#include <string>

namespace morvane::decodertest {

[[nodiscard]] std::string Mutate(const std::string& seed, std::mt19937& rng);

}  // namespace morvane::decodertest
