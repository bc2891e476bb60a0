#include "jet/decoder/JetTableDef.h"

#include <algorithm>
#include <unordered_set>

#include "jet/decoder/JetBytes.h"
#include "jet/decoder/JetDecodeError.h"
#include "jet/decoder/JetRows.h"
#include "jet/format/JetText.h"
#include "text/Text.h"

namespace morvane::jetdecoder {

namespace {

// Where the fields lie in a definition, by format.
struct Layout {
    std::size_t NumRows, MaxCols, NumVarCols, NumCols, NumRealIdx, UsageMap, ColsStart, RealIdxSize;
    std::size_t ColSize, ColType, ColNum, ColVar, ColFlags, ColFixed, ColLen, ColPrec, ColScale;
    std::size_t NameLenSize;
};
constexpr Layout kJet3{0x0c, 0x15, 0x17, 0x19, 0x1f, 0x23, 0x2b, 8, 18, 0, 1, 3, 13, 14, 16, 11, 12, 1};
constexpr Layout kJet4{0x10, 0x29, 0x2b, 0x2d, 0x33, 0x37, 0x3f, 12, 25, 0, 5, 7, 15, 21, 23, 11, 12, 2};

// The definition's bytes: the first page whole, each further page after its 8-byte header.
std::string Chain(const JetFile& file, const std::string& what, std::uint32_t first) {
    std::string out;
    std::unordered_set<std::uint32_t> seen;
    for (std::uint32_t page = first;;) {
        if (!seen.insert(page).second) ThrowDamaged(what + ": definition pages loop at page " + std::to_string(page));
        const PageBytes held = file.Page(page, what);
        const std::string_view p = *held;
        if (bytes::U8(p, 0) != kPageTableDef)
            ThrowDamaged(what + ": page " + std::to_string(page) + " is not a table definition page");
        if (out.empty()) out.append(p);
        else out.append(p.substr(8));
        page = bytes::U32(p, 4);
        if (page == 0) break;
    }
    return out;
}

}  // namespace

TableDef ReadTableDef(const JetFile& file, const std::string& name, std::uint32_t page) {
    const std::string what = "table definition of " + name;
    if (page == 0) ThrowDamaged(what + ": page 0 is the header");
    const std::string buffer = Chain(file, what, page);
    const std::string_view b(buffer);
    const Layout& L = file.IsJet3() ? kJet3 : kJet4;
    auto need = [&](std::size_t at, std::size_t n, const char* part) {
        if (!bytes::Holds(b, at, n)) ThrowDamaged(what + ": " + part + " past the end of the definition");
    };

    TableDef t;
    t.Name = name;
    t.Page = page;
    need(0, L.ColsStart, "header");
    t.NumRows = bytes::U32(b, L.NumRows);
    t.NumVarCols = bytes::U16(b, L.NumVarCols);
    const std::uint16_t numCols = bytes::U16(b, L.NumCols);
    const std::uint32_t numRealIdx = bytes::U32(b, L.NumRealIdx);
    if (numCols > kMaxColumns) ThrowDamaged(what + ": " + std::to_string(numCols) + " columns");
    if (numRealIdx > b.size() / L.RealIdxSize) ThrowDamaged(what + ": index count past the end of the definition");

    std::size_t at = L.ColsStart + numRealIdx * L.RealIdxSize;
    need(at, numCols * L.ColSize, "columns");
    t.Columns.resize(numCols);
    for (auto& c : t.Columns) {
        c.Type = bytes::U8(b, at + L.ColType);
        c.Number = bytes::U16(b, at + L.ColNum);
        c.VarIndex = bytes::U16(b, at + L.ColVar);
        c.Flags = bytes::U8(b, at + L.ColFlags);
        c.FixedOffset = bytes::U16(b, at + L.ColFixed);
        c.Size = bytes::U16(b, at + L.ColLen);
        // A Yes/No column takes no room in the row (its value is its null mask bit); the
        // declared length of 1 is no size.
        if (c.Type == kBool) c.Size = 0;
        c.Fixed = (c.Flags & 0x01) != 0;
        c.LongAuto = (c.Flags & 0x04) != 0;
        c.GuidAuto = (c.Flags & 0x40) != 0;
        // misc: a decimal's precision, then its scale, one byte each; other types have
        // neither (the bytes hold other things there, or nothing).
        if (c.Type == kNumeric) {
            c.Precision = bytes::U8(b, at + L.ColPrec);
            c.Scale = bytes::U8(b, at + L.ColScale);
        }
        at += L.ColSize;
    }
    for (auto& c : t.Columns) {
        need(at, L.NameLenSize, "column names");
        const std::size_t len = L.NameLenSize == 1 ? bytes::U8(b, at) : bytes::U16(b, at);
        at += L.NameLenSize;
        need(at, len, "column names");
        c.Name = jetformat::JetTextToUtf8(b.substr(at, len), file.IsJet3());
        at += len;
    }
    // A name of no character, or longer than Jet allows, is a length that does not hold.
    for (std::size_t i = 0; i < t.Columns.size(); ++i) {
        const ColumnDef& c = t.Columns[i];
        const std::size_t units = Utf8ToText(c.Name).size();
        if (units == 0) ThrowDamaged(what + ": column " + std::to_string(i + 1) + " has an empty name");
        if (units > kMaxNameLength)
            ThrowDamaged(what + ": column " + std::to_string(i + 1) + " has a name of " + std::to_string(units) +
                         " characters (at most " + std::to_string(kMaxNameLength) + ")");
    }
    // A column's number is its bit in a row's null mask: below the most columns a row of the
    // table has (deleted columns keep theirs), and no two columns share one.
    const std::uint16_t maxCols = bytes::U16(b, L.MaxCols);
    std::vector<bool> taken(maxCols);
    for (const auto& c : t.Columns) {
        if (c.Number >= maxCols)
            ThrowDamaged(what + ": column number " + std::to_string(c.Number) + " past the rows' " +
                         std::to_string(maxCols) + " columns");
        if (taken[c.Number]) ThrowDamaged(what + ": two columns numbered " + std::to_string(c.Number));
        taken[c.Number] = true;
    }
    // Rows store columns by number; the definition lists them in the order they were made.
    std::stable_sort(t.Columns.begin(), t.Columns.end(),
                     [](const ColumnDef& x, const ColumnDef& y) { return x.Number < y.Number; });

    const RowPointer map = SplitRowPointer(bytes::U32(b, L.UsageMap));
    const std::string mapWhat = "usage map of " + name;
    t.UsageMap.assign(FindRow(file, map.Page, map.Row, mapWhat).Bytes);
    if (t.UsageMap.size() < 2) ThrowDamaged(mapWhat + " missing");
    return t;
}

}  // namespace morvane::jetdecoder
