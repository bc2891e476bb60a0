/*
 * Encodes a set of page numbers as a bitmap row and returns a pointer to it. A narrow set fits in
 * the row itself, a wide one gets bitmap pages that the row lists. Successive maps share a page
 * until it is full.
 */
#include "UsageMaps.h"

#include <algorithm>

namespace morvane::jetwriter::jetfile {

namespace {

constexpr int kMapBits = 64 * 8;               // pages one type-0 usage map covers
constexpr int kMapPageBits = (kPage - 4) * 8;  // pages one bitmap page of a type-1 map covers

}  // namespace

std::uint32_t MapSink::Put(std::vector<int> pages) {
    std::sort(pages.begin(), pages.end());
    Bytes row;
    // Pages 100 to 611 differ by 511 and still fit; adding 612 forces type 1. An empty set becomes
    // an all-zero map starting at 0.
    if (pages.empty() || pages.back() - pages.front() < kMapBits) {
        const int start = pages.empty() ? 0 : pages.front();
        row.assign(5 + kMapBits / 8, 0);
        row[0] = 0x00;
        Put32(row.data() + 1, static_cast<std::uint32_t>(start));
        for (int p : pages) {
            // With start 100, page 109 sets bit 1 of row[6].
            row[5 + static_cast<std::size_t>((p - start) / 8)] |= static_cast<std::uint8_t>(1u << ((p - start) % 8));
        }
    } else {
        // Type 1: the row lists bitmap pages; bitmap page k covers pages k*kMapPageBits onwards.
        const int count = pages.back() / kMapPageBits + 1;
        std::vector<int> bitmapPages;
        for (int k = 0; k < count; ++k) {
            const int bp = mFile.Allocate();
            // Fetched again after each Allocate, which may move the buffer.
            auto* b = mFile.At(bp);
            b[0] = 0x05;
            b[1] = 0x01;
            bitmapPages.push_back(bp);
        }
        for (int p : pages) {
            auto* b = mFile.At(bitmapPages[static_cast<std::size_t>(p / kMapPageBits)]);
            const int bit = p % kMapPageBits;
            b[4 + bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
        }
        row.push_back(0x01);
        for (int bp : bitmapPages) {
            Append32(row, static_cast<std::uint32_t>(bp));
        }
    }
    if (mPage < 0 || !mFile.Fits(mPage, row.size())) {
        mPage = mFile.NewDataPage(0);
    }
    return RowPointer(mPage, mFile.AddRow(mPage, row));
}

}  // namespace morvane::jetwriter::jetfile
