#pragma once

#include "PageBytes.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace morvane::jetwriter::jetfile {

// The file being built: pages in memory, allocated in order.
class PageFile {
public:
    int Allocate();
    [[nodiscard]] std::uint8_t* At(int page) { return mData.data() + static_cast<std::size_t>(page) * kPage; }
    [[nodiscard]] int Count() const { return mCount; }
    [[nodiscard]] std::vector<std::uint8_t> Take() { return std::move(mData); }

    // A data page (also used for long values and usage maps): 01 01, free space, owner.
    int NewDataPage(std::uint32_t owner, bool longValues = false);

    [[nodiscard]] bool Fits(int page, std::size_t len);

    // Places a row below the previous one; returns its row number. The caller checked Fits.
    int AddRow(int page, const Bytes& row);

private:
    std::vector<std::uint8_t> mData;
    int mCount = 0;
};

}  // namespace morvane::jetwriter::jetfile
