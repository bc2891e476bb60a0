/*
 * Serialises a laid-out table into definition bytes and spreads them over one or more pages.
 * Definition builds the whole in one buffer, and WriteTableDefinition copies it to the page
 * already reserved for the table and, when it is too long, to newly allocated ones. The row count,
 * last auto-number and usage maps come from the PhysTable, so Layout and WriteRows must have run
 * and the map pointers must be set before. The first page's header is part of the buffer, while
 * later pages get headers of their own.
 */
#include "TableDefinition.h"

#include "jet/format/JetPages.h"
#include "jet/format/JetTableLayout.h"

#include <algorithm>
#include <cstring>

namespace morvane::jetwriter::jetfile {

namespace {

constexpr const jetformat::TableDefLayout& L = jetformat::kJet4TableDef;

// The definition's header: its page's first bytes up to the column entries.
Bytes DefinitionHeader(const PhysTable& t) {
    // The buffer starts zeroed, so fields not set here read as 0. Definition fills in the length
    // once the full size is known.
    Bytes d(L.ColsStart, 0);
    d[0] = jetformat::kPageTableDef;
    d[1] = jetformat::kPageMark;
    Put32(&d[L.Stamp], jetformat::kJet4Stamp);
    Put32(&d[L.NumRows], static_cast<std::uint32_t>(t.rowCount));
    Put32(&d[L.AutoNumber], static_cast<std::uint32_t>(t.lastAutoNumber));
    d[L.AutoNumberFlag] = 0x01;
    d[L.TableType] = t.system ? jetformat::kTableTypeSystem : jetformat::kTableTypeUser;
    Put16(&d[L.MaxCols], static_cast<std::uint32_t>(t.columns.size()));
    Put16(&d[L.NumVarCols], static_cast<std::uint32_t>(t.numVar));
    Put16(&d[L.NumCols], static_cast<std::uint32_t>(t.columns.size()));
    Put32(&d[L.UsageMap], t.usedMap);
    Put32(&d[L.FreeMap], t.freeMap);
    return d;
}

void AppendColumn(Bytes& d, const PhysColumn& c, std::size_t i) {
    std::uint8_t e[L.ColSize] = {};
    e[L.ColType] = static_cast<std::uint8_t>(c.type);
    Put32(e + L.ColStamp, jetformat::kJet4Stamp);
    Put16(e + L.ColNum, static_cast<std::uint32_t>(i));
    // A fixed column stores how many variable columns precede it: for Long, Text, Yes/No the three
    // values are 0, 0 and 1.
    Put16(e + L.ColVar, static_cast<std::uint32_t>(c.varIndex >= 0 ? c.varIndex : c.varBefore));
    Put16(e + L.ColIndex, static_cast<std::uint32_t>(i));
    if (c.text) {
        Put16(e + L.ColMisc, jetformat::kGeneralSortOrder);
    }
    e[L.ColFlags] = static_cast<std::uint8_t>(c.flags);
    e[L.ColMiscFlags] = c.text ? jetformat::kColumnCompressedText : 0x00;
    Put16(e + L.ColFixed, static_cast<std::uint32_t>(c.varIndex >= 0 ? 0 : c.fixedOffset));
    Put16(e + L.ColLen, static_cast<std::uint32_t>(c.length));
    d.insert(d.end(), e, e + L.ColSize);
}

// The definition's bytes whole: header, column entries, names, the long value columns' maps.
Bytes Definition(const PhysTable& t) {
    Bytes d = DefinitionHeader(t);
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
        AppendColumn(d, t.columns[i], i);
    }
    for (const auto& c : t.columns) {
        Append16(d, static_cast<std::uint32_t>(c.name.size() * 2));
        AppendUcs2(d, c.name);
    }
    // lv advances only on long-value columns, so lvMaps must hold one pair for each of them, in
    // column order.
    std::size_t lv = 0;
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
        if (t.columns[i].longValue) {
            Append16(d, static_cast<std::uint32_t>(i));
            Append32(d, t.lvMaps[lv][0]);
            Append32(d, t.lvMaps[lv][1]);
            ++lv;
        }
    }
    Append16(d, jetformat::kLongValueMapsEnd);
    Put32(&d[L.Length], static_cast<std::uint32_t>(d.size()));
    return d;
}

}  // namespace

void WriteTableDefinition(PageFile& file, const PhysTable& t) {
    namespace tdefpage = jetformat::tdefpage;
    Bytes d = Definition(t);
    if (d.size() <= static_cast<std::size_t>(kPage)) {
        // A definition of 1000 bytes gives 3088; above 4088 bytes the difference turns negative
        // and is held at 0.
        Put16(&d[tdefpage::kFreeSpaceAt],
              static_cast<std::uint32_t>(std::max<int>(0, kPage - static_cast<int>(d.size()) - 8)));
        std::memcpy(file.At(t.tdefPage), d.data(), d.size());
        return;
    }
    // A definition larger than a page goes on in further pages, each after its header (kind,
    // mark, free space, next page); readers join the pieces.
    constexpr std::size_t piece = kPage - tdefpage::kHeaderSize;
    std::vector<int> pages = {t.tdefPage};
    // With 8-byte page headers, a definition of 10000 bytes has 5904 left after the first page:
    // 4088 go on the second page and 1816 on the third.
    for (std::size_t rest = d.size() - kPage; rest > 0; rest -= std::min(rest, piece)) {
        pages.push_back(file.Allocate());
    }
    if (pages.size() > 64) {
        throw DescriptionError("table " + Quoted(t.name) + ": the table definition is too large");
    }
    Put32(&d[tdefpage::kNextPageAt], static_cast<std::uint32_t>(pages[1]));
    // Copying starts only after the last Allocate, which can move the buffer At points into. Each
    // page's header also needs the number of the page after it.
    std::memcpy(file.At(pages[0]), d.data(), kPage);
    std::size_t offset = kPage;
    for (std::size_t k = 1; k < pages.size(); ++k) {
        auto* p = file.At(pages[k]);
        const std::size_t n = std::min(piece, d.size() - offset);
        p[0] = jetformat::kPageTableDef;
        p[1] = jetformat::kPageMark;
        Put16(p + tdefpage::kFreeSpaceAt, static_cast<std::uint32_t>(piece - n));
        Put32(p + tdefpage::kNextPageAt, k + 1 < pages.size() ? static_cast<std::uint32_t>(pages[k + 1]) : 0);
        std::memcpy(p + tdefpage::kHeaderSize, d.data() + offset, n);
        offset += n;
    }
}

}  // namespace morvane::jetwriter::jetfile
