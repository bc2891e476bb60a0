#include "jet/decoder/JetRows.h"

#include "jet/decoder/JetBytes.h"
#include "jet/decoder/JetDecodeError.h"
#include "jet/decoder/JetUsageMap.h"

namespace morvane::jetdecoder {

namespace {

std::size_t RowCountOffset(const JetFile& file) { return jetformat::datapage::RowCountAt(file.Format()); }

std::string PageName(std::uint32_t page) { return "page " + std::to_string(page); }

}  // namespace

std::uint16_t RowCount(const JetFile& file, std::string_view page, const std::string& what) {
    const std::size_t rco = RowCountOffset(file);
    const std::uint16_t n = bytes::U16(page, rco);
    if (!bytes::Holds(page, rco + 2, 2u * n)) ThrowDamaged(what + ": row offset table past the page end");
    return n;
}

namespace {

// what(): the text naming the row for an error, made only when one is raised.
template <class What>
RowSlot SlotIn(const JetFile& file, const PageBytes& held, std::uint32_t pageNumber, unsigned row, const What& what) {
    const std::string_view page = *held;
    if (bytes::U8(page, 0) != kPageData) ThrowDamaged(what() + ": " + PageName(pageNumber) + " is not a data page");
    const std::size_t rco = RowCountOffset(file);
    const std::uint16_t rows = bytes::U16(page, rco);
    if (!bytes::Holds(page, rco + 2, 2u * rows)) ThrowDamaged(what() + ": row offset table past the page end");
    if (row >= rows)
        ThrowDamaged(what() + ": row " + std::to_string(row) + " of " + PageName(pageNumber) + " not among its " +
                     std::to_string(rows) + " rows");
    const std::uint16_t raw = bytes::U16(page, rco + 2 + 2 * row);
    const std::size_t start = raw & kRowOffsetMask;
    const std::size_t end = row == 0 ? page.size() : (bytes::U16(page, rco + 2 * row) & kRowOffsetMask);
    if (start < rco + 2 + 2u * rows || start > end || end > page.size())
        ThrowDamaged(what() + ": row " + std::to_string(row) + " of " + PageName(pageNumber) + " outside the page");
    return {static_cast<std::uint16_t>(raw & ~kRowOffsetMask), page.substr(start, end - start), held};
}

// The variable offsets of a row: rowVarCols entries and the end of the variable data, stored
// backwards before the count and the null mask (n - maskSize: where the mask starts). Returns
// the first byte of the offset table.
template <class What>
std::size_t VariableOffsets(bool jet3, std::string_view row, std::size_t maskSize, std::size_t& rowVarCols,
                            std::vector<std::size_t>& offsets, const What& what) {
    const std::size_t n = row.size();
    const std::size_t countSize = jet3 ? 1 : 2;
    auto damaged = [&](const char* why) { ThrowDamaged(what() + ": " + why); };
    if (jet3) {
        if (n - maskSize < countSize + 1) damaged("variable column count past the row");
        rowVarCols = bytes::U8(row, n - maskSize - 1);
        // One jump entry per 256 bytes of row; entry j names the first variable column at or
        // past offset 256 * (j + 1). The last one is a dummy when the offset table itself lies
        // below that mark.
        std::size_t jumps = (n - 1) / jetformat::kJet3JumpSpan;
        const std::size_t below = countSize + 1 + jumps + rowVarCols + 1;
        if (below > n - maskSize) damaged("variable offset table past the row");
        const std::size_t last = n - maskSize - 2 - jumps;  // offset entry 0
        if (jumps > 0 && (last - rowVarCols) / jetformat::kJet3JumpSpan < jumps) --jumps;
        offsets.resize(rowVarCols + 1);
        std::size_t used = 0;
        for (std::size_t i = 0; i <= rowVarCols; ++i) {
            while (used < jumps && bytes::U8(row, n - maskSize - 2 - used) == i) ++used;
            offsets[i] = bytes::U8(row, last - i) + jetformat::kJet3JumpSpan * used;
        }
        return last - rowVarCols;
    }
    if (n - maskSize < countSize + 2) damaged("variable column count past the row");
    rowVarCols = bytes::U16(row, n - maskSize - 2);
    if (2 * (rowVarCols + 1) > n - maskSize - 2 - countSize) damaged("variable offset table past the row");
    offsets.resize(rowVarCols + 1);
    for (std::size_t i = 0; i <= rowVarCols; ++i) offsets[i] = bytes::U16(row, n - maskSize - 4 - 2 * i);
    return n - maskSize - 2 - 2 * (rowVarCols + 1);
}

// offsets is room for the row's variable offsets, kept from row to row; what() names the row
// for an error, made only when one is raised.
template <class What>
void Crack(const JetFile& file, const TableDef& table, std::string_view row, std::vector<Field>& fields,
           std::vector<std::size_t>& offsets, const What& what) {
    const bool jet3 = file.IsJet3();
    const std::size_t n = row.size();
    const std::size_t countSize = jetformat::TableDefLayoutOf(file.Format()).RowCountSize;
    auto damaged = [&](const char* why) { ThrowDamaged(what() + ": " + why); };
    if (n < countSize) damaged("row cut short");
    const std::size_t rowCols = jet3 ? bytes::U8(row, 0) : bytes::U16(row, 0);
    const std::size_t maskSize = (rowCols + 7) / 8;
    if (maskSize > n - countSize) damaged("null mask past the row");
    const std::string_view mask = row.substr(n - maskSize);

    std::size_t rowVarCols = 0;
    offsets.clear();
    std::size_t varTable = n - maskSize;  // first byte of the offset table
    if (table.NumVarCols > 0) varTable = VariableOffsets(jet3, row, maskSize, rowVarCols, offsets, what);
    if (rowVarCols > rowCols) damaged("more variable columns than columns in the row");
    // The last offset is the end of the variable data: past the offset table, the row's
    // columns do not hold together, whichever of them are null.
    if (!offsets.empty() && offsets.back() > varTable) damaged("variable data ends past the row");
    const std::size_t rowFixedCols = rowCols - rowVarCols;

    fields.assign(table.Columns.size(), Field{});
    std::size_t fixedFound = 0;
    for (std::size_t i = 0; i < table.Columns.size(); ++i) {
        const ColumnDef& c = table.Columns[i];
        Field& f = fields[i];
        const std::size_t byte = c.Number / 8;
        f.Null = byte >= maskSize || (static_cast<std::uint8_t>(mask[byte]) & (1u << (c.Number % 8))) == 0;
        if (c.Fixed && fixedFound < rowFixedCols) {
            ++fixedFound;
            if (f.Null || c.Type == jettype::kBool) continue;
            const std::size_t start = countSize + c.FixedOffset;
            const auto size = static_cast<std::size_t>(c.Size);
            if (start > varTable || size > varTable - start) damaged("fixed column past the row");
            f.Bytes = row.substr(start, size);
        } else if (!c.Fixed && c.VarIndex < rowVarCols) {
            if (f.Null) continue;
            const std::size_t start = offsets[c.VarIndex], end = offsets[c.VarIndex + 1];
            if (start < countSize || start > end || end > varTable) damaged("variable column outside the row");
            f.Bytes = row.substr(start, end - start);
        } else {
            // Not in this row (added after it was written): null, and No for a Yes/No column.
            f.Null = true;
        }
    }
}

}  // namespace

RowSlot FindRowIn(const JetFile& file, const PageBytes& held, std::uint32_t pageNumber, unsigned row,
                  const std::string& what) {
    return SlotIn(file, held, pageNumber, row, [&]() -> const std::string& { return what; });
}

RowSlot FindRow(const JetFile& file, std::uint32_t pageNumber, unsigned row, const std::string& what) {
    return FindRowIn(file, file.Page(pageNumber, what), pageNumber, row, what);
}

void CrackRow(const JetFile& file, const TableDef& table, std::string_view row, std::vector<Field>& fields,
              const std::string& what) {
    std::vector<std::size_t> offsets;
    Crack(file, table, row, fields, offsets, [&]() -> const std::string& { return what; });
}

RowCursor::RowCursor(const JetFile& file, const TableDef& table, bool strictPages)
    : mFile(file),
      mTable(table),
      mPages(UsageMapPages(file, table.UsageMap, "usage map of " + table.Name)),
      mStrictPages(strictPages) {}

void RowCursor::Rewind() {
    mNextPage = 0;
    mPage = 0;
    mPageBytes.reset();
    mTargetPage.reset();
    mRows = mRow = 0;
    mOverflowRows = 0;
}

bool RowCursor::NextPage() {
    while (mNextPage < mPages.size()) {
        const std::uint32_t p = mPages[mNextPage++];
        PageBytes held = mFile.Page(p, mTable.Name);
        const std::string_view bytes = *held;
        // A page the map lists but another table (or nothing) owns is not read.
        if (bytes::U8(bytes, 0) != kPageData || bytes::U32(bytes, jetformat::datapage::kOwnerAt) != mTable.Page) {
            if (!mStrictPages) continue;
            if (bytes::U8(bytes, 0) != kPageData)
                ThrowDamaged(mTable.Name + ": " + PageName(p) + " of its usage map is not a data page");
            ThrowDamaged(mTable.Name + ": " + PageName(p) + " of its usage map belongs to the table at page " +
                         std::to_string(bytes::U32(bytes, jetformat::datapage::kOwnerAt)));
        }
        mPage = p;
        mRows = RowCount(mFile, bytes, mTable.Name + ", " + PageName(p));
        mPageBytes = std::move(held);
        mRow = 0;
        return true;
    }
    return false;
}

bool RowCursor::Next(std::vector<Field>& fields) {
    for (;;) {
        if (mRow >= mRows && !NextPage()) return false;
        if (mRow >= mRows) continue;
        const unsigned row = mRow++;
        // The row's name for an error; a sound row never makes it.
        const auto what = [&] { return mTable.Name + ", row " + std::to_string(row) + " of " + PageName(mPage); };
        RowSlot slot = SlotIn(mFile, mPageBytes, mPage, row, what);
        if (slot.Flags & kRowDeleted) continue;
        if (slot.Flags & kRowOverflow) {
            if (slot.Bytes.size() < 4) ThrowDamaged(what() + ": overflow pointer cut short");
            const RowPointer to = SplitRowPointer(bytes::U32(slot.Bytes, 0));
            const PageBytes target = mFile.Page(to.Page, what());
            if (bytes::U8(*target, 0) != kPageData || bytes::U32(*target, jetformat::datapage::kOwnerAt) != mTable.Page)
                ThrowDamaged(what() + ": overflow " + PageName(to.Page) + " is not a data page of the table");
            slot = SlotIn(mFile, target, to.Page, to.Row, what);
            mTargetPage = slot.Page;
            if (slot.Flags & kRowOverflow) ThrowDamaged(what() + ": overflow row points on");
            if (!(slot.Flags & kRowDeleted))
                ThrowDamaged(what() + ": its overflow pointer leads to row " + std::to_string(to.Row) + " of " +
                             PageName(to.Page) + ", a row of its own (read twice)");
            ++mOverflowRows;
        }
        Crack(mFile, mTable, slot.Bytes, fields, mOffsets, what);
        return true;
    }
}

}  // namespace morvane::jetdecoder
