#pragma once
// Usage maps: the pages a table owns. Type 0 holds a start page and a bitmap in the map row
// itself; type 1 lists bitmap pages, each covering (page size - 4) * 8 pages.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "jet/decoder/JetFile.h"

namespace morvane::jetdecoder {

// The pages the map lists, ascending. Throws Damaged naming what for an unknown map type, a
// bitmap page that is not one, or a page past the end of the file.
[[nodiscard]] std::vector<std::uint32_t> UsageMapPages(const JetFile& file, std::string_view map,
                                                       const std::string& what);

}  // namespace morvane::jetdecoder
