/*
 * Turns a list of page numbers into one bitmap row and returns a pointer to it. A narrow span of
 * pages is stored as bits inside the row itself; a wider one goes to separately allocated bitmap
 * pages that the row lists. Successive calls share the current map page until a row no longer
 * fits.
 */
#include "UsageMaps.h"

#include <algorithm>

namespace morvane::jetwriter::jetfile {

namespace {

namespace usagemap = jetformat::usagemap;
constexpr int kMapBits = 64 * 8;  // pages one type-0 usage map covers (the writer's choice)
constexpr int kMapPageBits = static_cast<int>(usagemap::PagesPerBitmapPage(kPage));

}  // namespace

std::uint32_t MapSink::Put(std::vector<int> pages) {
    std::sort(pages.begin(), pages.end());
    Bytes row;
    // The span decides, not the count: pages 100 and 611 differ by 511 and stay inline, 100 and
    // 612 do not. An empty list gives an all-zero bitmap starting at 0.
    if (pages.empty() || pages.back() - pages.front() < kMapBits) {
        const int start = pages.empty() ? 0 : pages.front();
        row.assign(usagemap::kInlineBitmapAt + kMapBits / 8, 0);
        row[0] = usagemap::kInline;
        Put32(row.data() + usagemap::kInlineStartAt, static_cast<std::uint32_t>(start));
        for (int p : pages) {
            row[usagemap::kInlineBitmapAt + static_cast<std::size_t>((p - start) / 8)] |=
                static_cast<std::uint8_t>(1u << ((p - start) % 8));
        }
    } else {
        // Type 1: the row lists bitmap pages; bitmap page k covers pages k*kMapPageBits onwards.
        const int count = pages.back() / kMapPageBits + 1;
        std::vector<int> bitmapPages;
        // Ranges without pages still get a bitmap page, because a list entry's position alone
        // tells which range it covers.
        for (int k = 0; k < count; ++k) {
            const int bp = mFile.Allocate();
            auto* b = mFile.At(bp);
            b[0] = jetformat::kPageUsageMap;
            b[1] = jetformat::kPageMark;
            bitmapPages.push_back(bp);
        }
        for (int p : pages) {
            auto* b = mFile.At(bitmapPages[static_cast<std::size_t>(p / kMapPageBits)]);
            const int bit = p % kMapPageBits;
            b[usagemap::kBitmapPageHeader + bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
        }
        row.push_back(usagemap::kPages);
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
