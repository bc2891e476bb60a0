/*
 * Builds the file as one zero-filled buffer of pages addressed by page number. Data pages grow
 * from both ends: row bytes are packed downwards from the page end, while their two-byte start
 * offsets grow upwards after the header, and Fits must be asked before AddRow since AddRow checks
 * nothing.
 */
#include "PageFile.h"

#include <cstring>

namespace morvane::jetwriter::jetfile {

int PageFile::Allocate() {
    // Growing may move the buffer, so a pointer from At holds only until the next allocation.
    mData.resize(mData.size() + kPage, 0);
    return mCount++;
}

int PageFile::NewDataPage(std::uint32_t owner, bool longValues) {
    const int page = Allocate();
    auto* p = At(page);
    p[0] = 0x01;
    p[1] = 0x01;
    Put16(p + 2, kPage - kDataHeader);
    if (longValues) {
        std::memcpy(p + 4, "LVAL", 4);
    } else {
        Put32(p + 4, owner);
    }
    return page;
}

bool PageFile::Fits(int page, std::size_t len) {
    const auto* p = At(page);
    const int rows = Get16(p + 12);
    return rows < kMaxRowsPerPage && static_cast<int>(len) + 2 <= Get16(p + 2);
}

int PageFile::AddRow(int page, const Bytes& row) {
    auto* p = At(page);
    const int rows = Get16(p + 12);
    const int end = rows == 0 ? kPage : (Get16(p + kDataHeader + 2 * (rows - 1)) & 0x1FFF);
    const int start = end - static_cast<int>(row.size());
    std::memcpy(p + start, row.data(), row.size());
    Put16(p + kDataHeader + 2 * rows, static_cast<std::uint32_t>(start));
    Put16(p + 12, static_cast<std::uint32_t>(rows + 1));
    Put16(p + 2, static_cast<std::uint32_t>(start - (kDataHeader + 2 * (rows + 1))));
    return rows;
}

}  // namespace morvane::jetwriter::jetfile
