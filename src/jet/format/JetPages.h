#pragma once
// Pages and what their headers hold: the kind in the first byte, and per kind where its fields
// lie. Data pages hold rows (table rows, long values, usage maps) behind a table of row offsets;
// a table definition runs over a chain of definition pages; index pages form a tree. Pure.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "jet/format/DatabaseHeader.h"

namespace morvane::jetformat {

// The first byte of a page.
enum PageKind : std::uint8_t {
    kPageHeader = 0x00,
    kPageData = 0x01,
    kPageTableDef = 0x02,
    kPageIndexNode = 0x03,
    kPageIndexLeaf = 0x04,
    kPageUsageMap = 0x05,  // a bitmap page of a type 1 usage map
};
// The second byte of every page the engine writes.
inline constexpr std::uint8_t kPageMark = 0x01;

// ---- Data pages: kind, mark, free space (16 bits), the owner (the table's definition page) or
// the long value marker, then the row count and the rows' offsets (16 bits each, row 0 first).
// Rows lie from the page's end down, row 0 last.
namespace datapage {

inline constexpr std::size_t kFreeSpaceAt = 2;
inline constexpr std::size_t kOwnerAt = 4;
inline constexpr std::string_view kLongValueMarker = "LVAL";  // at kOwnerAt: a long value page
[[nodiscard]] constexpr std::size_t RowCountAt(JetVersion v) { return v == JetVersion::Jet3 ? 0x08 : 0x0c; }
// The first row offset: right after the row count.
[[nodiscard]] constexpr std::size_t RowOffsetsAt(JetVersion v) { return RowCountAt(v) + 2; }

// Flags in the high bits of a row offset.
inline constexpr std::uint16_t kRowDeleted = 0x8000;
inline constexpr std::uint16_t kRowOverflow = 0x4000;  // the row holds a pointer to its data
inline constexpr std::uint16_t kRowOffsetMask = 0x1FFF;
// A row pointer keeps the row number in one byte.
inline constexpr unsigned kMaxRowsPerPage = 255;

}  // namespace datapage

// A row pointer: 24 bits of page, 8 of row (row in the low byte), little-endian where a row or a
// definition holds it (index entries hold it most significant byte first).
struct RowPointer {
    std::uint32_t Page = 0;
    unsigned Row = 0;
};
[[nodiscard]] constexpr RowPointer SplitRowPointer(std::uint32_t v) { return {v >> 8, v & 0xFFu}; }
[[nodiscard]] constexpr std::uint32_t JoinRowPointer(std::uint32_t page, unsigned row) {
    return (page << 8) | (row & 0xFFu);
}

// ---- Table definition pages: kind, mark, free space, the next page of the chain (0: the
// last); the definition's bytes are the first page whole and each further page after its
// 8-byte header.
namespace tdefpage {

inline constexpr std::size_t kFreeSpaceAt = 2;
inline constexpr std::size_t kNextPageAt = 4;
inline constexpr std::size_t kHeaderSize = 8;

}  // namespace tdefpage

// ---- Usage maps: a row whose first byte is its type. Type 0: the first page (32 bits), then a
// bitmap of the pages from it; type 1: bitmap pages (32 bits each), page k covering the pages
// from k * (page size - 4) * 8, each with its bitmap after a 4-byte header.
namespace usagemap {

inline constexpr std::uint8_t kInline = 0;
inline constexpr std::uint8_t kPages = 1;
inline constexpr std::size_t kInlineStartAt = 1;
inline constexpr std::size_t kInlineBitmapAt = 5;
inline constexpr std::size_t kPagesListAt = 1;
inline constexpr std::size_t kBitmapPageHeader = 4;
[[nodiscard]] constexpr std::size_t PagesPerBitmapPage(std::size_t pageSize) { return (pageSize - 4) * 8; }

}  // namespace usagemap

// ---- Index pages (node and leaf): the table's definition page at 4, a node's tail page (the
// entries after all its own), a bit mask marking where each entry ends, the first entry. An
// entry ends with the row it stands for (page 3 bytes, row 1 byte, most significant first), a
// node's entry with its child page after it (4 bytes, the same order).
struct IndexPageLayout {
    std::size_t Owner, Tail, MaskAt, FirstEntry;
};
inline constexpr IndexPageLayout kJet3IndexPage{4, 16, 0x16, 0xf8};
inline constexpr IndexPageLayout kJet4IndexPage{4, 20, 0x1b, 0x1e0};
[[nodiscard]] constexpr const IndexPageLayout& IndexPageLayoutOf(JetVersion v) {
    return v == JetVersion::Jet3 ? kJet3IndexPage : kJet4IndexPage;
}
inline constexpr std::size_t kIndexLeafPointer = 4;  // the row
inline constexpr std::size_t kIndexNodePointer = 8;  // the row and the child page

}  // namespace morvane::jetformat
