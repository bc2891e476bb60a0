#include "jet/decoder/JetTableDef.h"

#include <algorithm>
#include <unordered_set>

#include "jet/decoder/JetBytes.h"
#include "jet/decoder/JetDecodeError.h"
#include "jet/decoder/JetRows.h"
#include "jet/format/JetPages.h"
#include "jet/format/JetText.h"
#include "text/Text.h"

namespace morvane::jetdecoder {

namespace {

using jetformat::TableDefLayout;

// The definition's bytes: the first page whole, each further page after its header.
std::string Chain(const JetFile& file, const std::string& what, std::uint32_t first) {
    std::string out;
    std::unordered_set<std::uint32_t> seen;
    for (std::uint32_t page = first;;) {
        if (!seen.insert(page).second) ThrowDamaged(what + ": definition pages loop at page " + std::to_string(page));
        const PageBytes held = file.Page(page, what);
        const std::string_view p = *held;
        if (bytes::U8(p, 0) != jetformat::kPageTableDef)
            ThrowDamaged(what + ": page " + std::to_string(page) + " is not a table definition page");
        if (out.empty()) out.append(p);
        else out.append(p.substr(jetformat::tdefpage::kHeaderSize));
        page = bytes::U32(p, jetformat::tdefpage::kNextPageAt);
        if (page == 0) break;
    }
    return out;
}

// One definition's bytes, with what names it in its errors.
struct Definition {
    std::string_view Bytes;
    const TableDefLayout& L;
    const std::string& What;

    void Need(std::size_t at, std::size_t n, const char* part) const {
        if (!bytes::Holds(Bytes, at, n)) ThrowDamaged(What + ": " + part + " past the end of the definition");
    }
};

ColumnDef ReadColumn(std::string_view b, const TableDefLayout& L, std::size_t at) {
    ColumnDef c;
    c.Type = bytes::U8(b, at + L.ColType);
    c.Number = bytes::U16(b, at + L.ColNum);
    c.VarIndex = bytes::U16(b, at + L.ColVar);
    c.Flags = bytes::U8(b, at + L.ColFlags);
    c.FixedOffset = bytes::U16(b, at + L.ColFixed);
    c.Size = bytes::U16(b, at + L.ColLen);
    // A Yes/No column takes no room in the row (its value is its null mask bit); the declared
    // length of 1 is no size.
    if (c.Type == jettype::kBool) c.Size = 0;
    c.Fixed = (c.Flags & jetformat::kColumnFixed) != 0;
    c.LongAuto = (c.Flags & jetformat::kColumnAutoNumber) != 0;
    c.GuidAuto = (c.Flags & jetformat::kColumnAutoGuid) != 0;
    // misc: a decimal's precision, then its scale, one byte each; other types have neither (the
    // bytes hold other things there, or nothing).
    if (c.Type == jettype::kNumeric) {
        c.Precision = bytes::U8(b, at + L.ColMisc);
        c.Scale = bytes::U8(b, at + L.ColMisc + 1);
    }
    return c;
}

// The column entries from at, then their names; at ends past the names.
void ReadColumns(const Definition& d, const JetFile& file, std::size_t& at, std::vector<ColumnDef>& columns) {
    const TableDefLayout& L = d.L;
    d.Need(at, columns.size() * L.ColSize, "columns");
    for (auto& c : columns) {
        c = ReadColumn(d.Bytes, L, at);
        at += L.ColSize;
    }
    for (auto& c : columns) {
        d.Need(at, L.NameLenSize, "column names");
        const std::size_t len = L.NameLenSize == 1 ? bytes::U8(d.Bytes, at) : bytes::U16(d.Bytes, at);
        at += L.NameLenSize;
        d.Need(at, len, "column names");
        c.Name = jetformat::JetTextToUtf8(d.Bytes.substr(at, len), file.IsJet3());
        at += len;
    }
}

// A name of no character, or longer than Jet allows, is a length that does not hold. A column's
// number is its bit in a row's null mask: below the most columns a row of the table has
// (deleted columns keep theirs), and no two columns share one.
void CheckColumns(const std::vector<ColumnDef>& columns, std::uint16_t maxCols, const std::string& what) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const std::size_t units = Utf8ToText(columns[i].Name).size();
        if (units == 0) ThrowDamaged(what + ": column " + std::to_string(i + 1) + " has an empty name");
        if (units > kMaxNameLength)
            ThrowDamaged(what + ": column " + std::to_string(i + 1) + " has a name of " + std::to_string(units) +
                         " characters (at most " + std::to_string(kMaxNameLength) + ")");
    }
    std::vector<bool> taken(maxCols);
    for (const auto& c : columns) {
        if (c.Number >= maxCols)
            ThrowDamaged(what + ": column number " + std::to_string(c.Number) + " past the rows' " +
                         std::to_string(maxCols) + " columns");
        if (taken[c.Number]) ThrowDamaged(what + ": two columns numbered " + std::to_string(c.Number));
        taken[c.Number] = true;
    }
}

}  // namespace

TableDef ReadTableDef(const JetFile& file, const std::string& name, std::uint32_t page) {
    const std::string what = "table definition of " + name;
    if (page == 0) ThrowDamaged(what + ": page 0 is the header");
    const std::string buffer = Chain(file, what, page);
    const Definition d{buffer, jetformat::TableDefLayoutOf(file.Format()), what};
    const TableDefLayout& L = d.L;
    const std::string_view b = d.Bytes;

    TableDef t;
    t.Name = name;
    t.Page = page;
    d.Need(0, L.ColsStart, "header");
    t.NumRows = bytes::U32(b, L.NumRows);
    t.NumVarCols = bytes::U16(b, L.NumVarCols);
    const std::uint16_t numCols = bytes::U16(b, L.NumCols);
    const std::uint32_t numRealIdx = bytes::U32(b, L.NumRealIdx);
    if (numCols > kMaxColumns) ThrowDamaged(what + ": " + std::to_string(numCols) + " columns");
    if (numRealIdx > b.size() / L.RealIdxSize) ThrowDamaged(what + ": index count past the end of the definition");

    std::size_t at = L.ColsStart + numRealIdx * L.RealIdxSize;
    t.Columns.resize(numCols);
    ReadColumns(d, file, at, t.Columns);
    CheckColumns(t.Columns, bytes::U16(b, L.MaxCols), what);
    // Rows store columns by number; the definition lists them in the order they were made.
    std::stable_sort(t.Columns.begin(), t.Columns.end(),
                     [](const ColumnDef& x, const ColumnDef& y) { return x.Number < y.Number; });

    const jetformat::RowPointer map = jetformat::SplitRowPointer(bytes::U32(b, L.UsageMap));
    const std::string mapWhat = "usage map of " + name;
    t.UsageMap.assign(FindRow(file, map.Page, map.Row, mapWhat).Bytes);
    if (t.UsageMap.size() < 2) ThrowDamaged(mapWhat + " missing");
    return t;
}

}  // namespace morvane::jetdecoder
