#pragma once
// Data pages and rows: the row offset table of a page, and a row cracked into its fields by
// the table's definition (fixed columns, variable columns with Jet 3's jump table, the null
// mask and the Yes/No bits).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "jet/decoder/JetFile.h"
#include "jet/decoder/JetTableDef.h"
#include "jet/format/JetPages.h"

namespace morvane::jetdecoder {

// The format's page kinds and row offset flags (jet/format/JetPages.h).
using jetformat::kPageData;
using jetformat::kPageTableDef;
using jetformat::kPageUsageMap;
using jetformat::datapage::kRowDeleted;
using jetformat::datapage::kRowOffsetMask;
using jetformat::datapage::kRowOverflow;

struct RowSlot {
    std::uint16_t Flags = 0;
    std::string_view Bytes;  // inside the page
    PageBytes Page;          // holds the page the bytes lie in
};

// The number of rows in a data page's offset table. Throws Damaged when the table does not fit
// the page.
[[nodiscard]] std::uint16_t RowCount(const JetFile& file, std::string_view page, const std::string& what);
// Row row of data page pageNumber: its flags and its bytes (from its offset to the start of the
// row before it, or to the page end for row 0). Throws Damaged when the page is not a data page,
// the row is not in its offset table or lies outside the page.
[[nodiscard]] RowSlot FindRow(const JetFile& file, std::uint32_t pageNumber, unsigned row, const std::string& what);
// The same in a page already held (its number pageNumber).
[[nodiscard]] RowSlot FindRowIn(const JetFile& file, const PageBytes& page, std::uint32_t pageNumber, unsigned row,
                                const std::string& what);
// The page and row a 4-byte row pointer names (row in the low byte).
using jetformat::RowPointer;
using jetformat::SplitRowPointer;

// One field of a cracked row: the column's bytes inside the row, or null. A Yes/No column is
// never null here: Null false with Bytes empty is Yes, Null true is No, as the null mask holds.
struct Field {
    bool Null = true;
    std::string_view Bytes;
};

// Cracks the row bytes by the table's definition; fields has one entry per column of
// table.Columns. Throws Damaged naming what when the row does not hold together: counts or
// offsets outside the row, a field outside it.
void CrackRow(const JetFile& file, const TableDef& table, std::string_view row, std::vector<Field>& fields,
              const std::string& what);

// Walks the rows of a table page by page, as the usage map lists the pages: deleted rows are
// left out, overflow rows are read where their pointer leads (the moved row itself carries the
// deleted flag: a pointer that leads to a live row would read it twice, and is damage). Pages
// the map lists that are not this table's data pages are passed over, or with strictPages
// (the catalog, whose map is kept exact) are damage. The file and the table must outlive the cursor; the
// fields' bytes stay valid until the next call of Next or Rewind.
class RowCursor {
public:
    RowCursor(const JetFile& file, const TableDef& table, bool strictPages = false);
    // The next row's fields; false at the end. Throws DecodeError (Damaged).
    bool Next(std::vector<Field>& fields);
    // Back to the first row.
    void Rewind();
    // Where the row just returned lies (its slot, not where an overflow pointer leads).
    [[nodiscard]] std::uint32_t CurrentPage() const noexcept { return mPage; }
    [[nodiscard]] unsigned CurrentRow() const noexcept { return mRow == 0 ? 0 : mRow - 1; }
    // How many rows so far were read through an overflow pointer.
    [[nodiscard]] std::size_t OverflowRows() const noexcept { return mOverflowRows; }

private:
    bool NextPage();

    const JetFile& mFile;
    const TableDef& mTable;
    std::vector<std::uint32_t> mPages;  // the data pages the usage map lists, in order
    std::size_t mNextPage = 0;
    std::uint32_t mPage = 0;
    PageBytes mPageBytes;
    PageBytes mTargetPage;  // the page an overflow pointer led to, for the fields' bytes
    unsigned mRows = 0;
    unsigned mRow = 0;
    std::size_t mOverflowRows = 0;
    bool mStrictPages = false;
    std::vector<std::size_t> mOffsets;  // room for a row's variable offsets
};

}  // namespace morvane::jetdecoder
