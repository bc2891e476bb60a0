#pragma once
// Table definitions and rows: where the fields of a definition, of its column entries and of
// its physical index entries lie, by version, and how a row is laid out. Pure data.
//
// A definition (its chain of pages joined, JetPages.h) holds its header, one entry per physical
// index (RealIdxSize bytes each), one entry per column, the column names (a length, then the
// name as Jet text), then one block per physical index.
//
// A row: the count of its columns (1 byte in Jet 3, 2 later), the fixed columns at their
// offsets after the count, the variable columns' data, and from the end backwards: the null
// mask ((columns + 7) / 8 bytes; bit n set: column number n is not null, for a Yes/No column its
// value), the count of variable columns, and their offsets, each variable column's start with
// the end of the variable data after the last (1 byte each in Jet 3, 2 later). A Jet 3 row
// longer than 256 bytes keeps a jump table between the count and the offsets: one byte per 256
// bytes of row, entry j the first variable column at or past offset 256 * (j + 1) (the last one
// is a dummy when the offset table lies below that mark).

#include <cstddef>
#include <cstdint>

#include "jet/format/DatabaseHeader.h"

namespace morvane::jetformat {

struct TableDefLayout {
    // The definition's header.
    std::size_t Length;      // the definition's length in bytes (32 bits)
    std::size_t Stamp;       // a value the engine writes (0x0659 in Jet 4); readers pass it over
    std::size_t NumRows;     // 32 bits
    std::size_t AutoNumber;  // the last auto-number given (32 bits)
    std::size_t AutoNumberFlag;
    std::size_t TableType;  // kTableTypeUser or kTableTypeSystem
    std::size_t MaxCols;    // the most columns a row of the table has (deleted columns keep theirs)
    std::size_t NumVarCols;
    std::size_t NumCols;
    std::size_t NumIdx;
    std::size_t NumRealIdx;  // physical indexes (32 bits)
    std::size_t UsageMap;    // row pointer of the usage map of the table's data pages
    std::size_t FreeMap;     // row pointer of its free space map
    std::size_t ColsStart;   // the first physical index entry, then the column entries
    std::size_t RealIdxSize;
    // A column entry.
    std::size_t ColSize;
    std::size_t ColType;
    std::size_t ColStamp;  // Jet 4: the same value as Stamp
    std::size_t ColNum;    // its bit in the null mask
    std::size_t ColVar;    // its slot in the variable offsets
    std::size_t ColIndex;  // Jet 4: its index among the columns
    std::size_t ColMisc;   // a decimal's precision then scale; a text's sort order (16 bits)
    std::size_t ColFlags;
    std::size_t ColMiscFlags;  // Jet 4: kColumnCompressedText
    std::size_t ColFixed;      // its offset among the fixed columns
    std::size_t ColLen;
    std::size_t NameLenSize;  // bytes of a column name's length
    // A physical index block (after the names).
    std::size_t IdxBlockSize;
    std::size_t IdxColumnsAt;  // kIndexColumns slots of 3 bytes: column number (16 bits), order
    std::size_t IdxRootAt;     // the index's root page
    // A row.
    std::size_t RowCountSize;   // the row's column count, its variable column count
    std::size_t RowOffsetSize;  // one variable offset
};

inline constexpr TableDefLayout kJet3TableDef{8,    0, 0x0c, 0x10, 0, 0x14, 0x15, 0x17, 0x19, 0x1b, 0x1f, 0x23, 0x27,
                                              0x2b, 8,                                                        // header
                                              18,   0, 0,    1,    3, 0,    11,   13,   0,    14,   16,   1,  // columns
                                              39,   0, 34,                                                    // indexes
                                              1,    1};
inline constexpr TableDefLayout kJet4TableDef{
    8,  12, 0x10, 0x14, 0x18, 0x28, 0x29, 0x2b, 0x2d, 0x2f, 0x33, 0x37, 0x3b, 0x3f, 12,  // header
    25, 0,  1,    5,    7,    9,    11,   15,   16,   21,   23,   2,                     // columns
    52, 4,  38,                                                                          // indexes
    2,  2};
[[nodiscard]] constexpr const TableDefLayout& TableDefLayoutOf(JetVersion v) {
    return v == JetVersion::Jet3 ? kJet3TableDef : kJet4TableDef;
}

inline constexpr std::uint16_t kJet4Stamp = 0x0659;
inline constexpr std::uint8_t kTableTypeUser = 0x4E;
inline constexpr std::uint8_t kTableTypeSystem = 0x53;

// Column flags (ColFlags).
inline constexpr std::uint8_t kColumnFixed = 0x01;
inline constexpr std::uint8_t kColumnNullable = 0x02;
inline constexpr std::uint8_t kColumnAutoNumber = 0x04;  // a long auto-number
inline constexpr std::uint8_t kColumnUpdatable = 0x10;
inline constexpr std::uint8_t kColumnAutoGuid = 0x40;  // a GUID auto-number
// Jet 4 column misc flags (ColMiscFlags).
inline constexpr std::uint8_t kColumnCompressedText = 0x01;
// A text column's sort order (ColMisc): the general order.
inline constexpr std::uint16_t kGeneralSortOrder = 0x0409;

// Jet's own limit on the columns of a table.
inline constexpr std::size_t kMaxColumns = 255;
// The longest name of an object or a column, in UTF-16 units.
inline constexpr std::size_t kMaxNameLength = 64;

// A physical index block's column slots, and the number of an unused one.
inline constexpr std::size_t kIndexColumns = 10;
inline constexpr std::size_t kIndexColumnSlot = 3;
inline constexpr std::uint16_t kNoColumn = 0xFFFF;

// Jet 4: after the column names, each long value column's number and its two usage maps (used
// and free pages, row pointers), ended by kLongValueMapsEnd.
inline constexpr std::uint16_t kLongValueMapsEnd = 0xFFFF;

// Every field lies inside its header, entry or block.
constexpr bool HoldsTogether(const TableDefLayout& L) {
    return L.FreeMap + 4 <= L.ColsStart && L.ColLen + 2 <= L.ColSize && L.ColFixed + 2 <= L.ColLen &&
           L.ColMisc + 2 <= L.ColSize && L.IdxColumnsAt + kIndexColumns * kIndexColumnSlot <= L.IdxRootAt &&
           L.IdxRootAt + 4 <= L.IdxBlockSize;
}
static_assert(HoldsTogether(kJet3TableDef) && HoldsTogether(kJet4TableDef));

// A Jet 3 row's jump table: one entry per 256 bytes of row.
inline constexpr std::size_t kJet3JumpSpan = 256;

}  // namespace morvane::jetformat
