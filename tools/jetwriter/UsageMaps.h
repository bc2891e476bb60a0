#pragma once
// Usage maps: which pages a table's rows or long values lie on, as rows on shared map pages.

#include "PageFile.h"

#include <cstdint>
#include <vector>

namespace morvane::jetwriter::jetfile {

// Places usage-map rows on shared map pages.
class MapSink {
public:
    explicit MapSink(PageFile& file) : mFile(file) {}

    // The map of the given pages (type 0 when they fit its span, else type 1 with bitmap
    // pages of its own); the row pointer of the map.
    std::uint32_t Put(std::vector<int> pages);

private:
    PageFile& mFile;
    int mPage = -1;
};

}  // namespace morvane::jetwriter::jetfile
