/*
 * Grows one contiguous buffer page by page and fills data pages from both ends: row offsets go up
 * from the header, row bytes come down from the page's end. Callers ask Fits, then call AddRow,
 * and take a NewDataPage when there is no room. Pages are named by number because Allocate can
 * move the buffer, which invalidates pointers from At.
 */
#include "PageFile.h"

#include <cstring>

namespace morvane::jetwriter::jetfile {

namespace {

namespace datapage = jetformat::datapage;
constexpr std::size_t kRowCountAt = datapage::RowCountAt(jetformat::JetVersion::Jet4);

}  // namespace

int PageFile::Allocate() {
    mData.resize(mData.size() + kPage, 0);
    return mCount++;
}

int PageFile::NewDataPage(std::uint32_t owner, bool longValues) {
    const int page = Allocate();
    auto* p = At(page);
    p[0] = jetformat::kPageData;
    p[1] = jetformat::kPageMark;
    Put16(p + datapage::kFreeSpaceAt, kPage - kDataHeader);
    if (longValues) {
        std::memcpy(p + datapage::kOwnerAt, datapage::kLongValueMarker.data(), datapage::kLongValueMarker.size());
    } else {
        Put32(p + datapage::kOwnerAt, owner);
    }
    return page;
}

bool PageFile::Fits(int page, std::size_t len) {
    const auto* p = At(page);
    const int rows = Get16(p + kRowCountAt);
    // Each row also costs a 2-byte offset, so an empty page takes at most kMaxRow bytes.
    return rows < kMaxRowsPerPage && static_cast<int>(len) + 2 <= Get16(p + datapage::kFreeSpaceAt);
}

int PageFile::AddRow(int page, const Bytes& row) {
    auto* p = At(page);
    const int rows = Get16(p + kRowCountAt);
    const int end = rows == 0 ? kPage : (Get16(p + kDataHeader + 2 * (rows - 1)) & datapage::kRowOffsetMask);
    const int start = end - static_cast<int>(row.size());
    std::memcpy(p + start, row.data(), row.size());
    Put16(p + kDataHeader + 2 * rows, static_cast<std::uint32_t>(start));
    Put16(p + kRowCountAt, static_cast<std::uint32_t>(rows + 1));
    // With a 14-byte header, a first row of 100 bytes starts at 3996 and leaves 3980 bytes free.
    Put16(p + datapage::kFreeSpaceAt, static_cast<std::uint32_t>(start - (kDataHeader + 2 * (rows + 1))));
    return rows;
}

}  // namespace morvane::jetwriter::jetfile
