/*
 * Builds the whole table definition in one buffer, then copies it to the table's page or splits it
 * over several. The buffer holds a 63-byte header, 25 bytes per column, the column names, and the
 * usage-map pointers of long-value columns. Row count, last auto-number and map pointers are taken
 * from the table, so they must be final before this runs.
 */
#include "TableDefinition.h"

#include <algorithm>
#include <cstring>

namespace morvane::jetwriter::jetfile {

void WriteTableDefinition(PageFile& file, const PhysTable& t) {
    Bytes d(63, 0);
    d[0] = 0x02;
    d[1] = 0x01;
    Put32(&d[12], 0x0659);
    Put32(&d[16], static_cast<std::uint32_t>(t.rowCount));
    Put32(&d[20], static_cast<std::uint32_t>(t.lastAutoNumber));
    d[24] = 0x01;
    d[40] = t.system ? 0x53 : 0x4E;
    Put16(&d[41], static_cast<std::uint32_t>(t.columns.size()));
    Put16(&d[43], static_cast<std::uint32_t>(t.numVar));
    Put16(&d[45], static_cast<std::uint32_t>(t.columns.size()));
    Put32(&d[55], t.usedMap);
    Put32(&d[59], t.freeMap);
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
        const auto& c = t.columns[i];
        std::uint8_t e[25] = {};
        e[0] = static_cast<std::uint8_t>(c.type);
        Put32(e + 1, 0x0659);
        Put16(e + 5, static_cast<std::uint32_t>(i));
        // A variable column stores its own index, a fixed one the number of variable columns
        // before it. For Long, Text, Long the values are 0, 0 and 1.
        Put16(e + 7, static_cast<std::uint32_t>(c.varIndex >= 0 ? c.varIndex : c.varBefore));
        Put16(e + 9, static_cast<std::uint32_t>(i));
        if (c.text) {
            Put16(e + 11, 0x0409);  // general sort order
        }
        e[15] = static_cast<std::uint8_t>(c.flags);
        e[16] = c.text ? 0x01 : 0x00;  // compressed unicode allowed
        Put16(e + 21, static_cast<std::uint32_t>(c.varIndex >= 0 ? 0 : c.fixedOffset));
        Put16(e + 23, static_cast<std::uint32_t>(c.length));
        d.insert(d.end(), e, e + 25);
    }
    for (const auto& c : t.columns) {
        Append16(d, static_cast<std::uint32_t>(c.name.size() * 2));
        AppendUcs2(d, c.name);
    }
    // Advances only on long-value columns, so lvMaps needs one entry for each of them, in column
    // order.
    std::size_t lv = 0;
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
        if (t.columns[i].longValue) {
            Append16(d, static_cast<std::uint32_t>(i));
            Append32(d, t.lvMaps[lv][0]);
            Append32(d, t.lvMaps[lv][1]);
            ++lv;
        }
    }
    Append16(d, 0xFFFF);
    // The total length is known only now that everything has been appended.
    Put32(&d[8], static_cast<std::uint32_t>(d.size()));
    if (d.size() <= static_cast<std::size_t>(kPage)) {
        Put16(&d[2], static_cast<std::uint32_t>(std::max<int>(0, kPage - static_cast<int>(d.size()) - 8)));
        std::memcpy(file.At(t.tdefPage), d.data(), d.size());
        return;
    }
    // A definition larger than a page goes on in further pages, each after its 8-byte header
    // (02 01, free space, next page); readers join the pieces.
    constexpr std::size_t piece = kPage - 8;
    std::vector<int> pages = {t.tdefPage};
    // The first page takes kPage bytes and each further one up to piece bytes, so a definition of
    // kPage + piece + 1 bytes needs three pages.
    for (std::size_t rest = d.size() - kPage; rest > 0; rest -= std::min(rest, piece)) {
        pages.push_back(file.Allocate());
    }
    if (pages.size() > 64) {
        throw DescriptionError("table " + Quoted(t.name) + ": the table definition is too large");
    }
    Put32(&d[4], static_cast<std::uint32_t>(pages[1]));
    // Page pointers are fetched after all allocations because Allocate can move the buffer.
    std::memcpy(file.At(pages[0]), d.data(), kPage);
    std::size_t offset = kPage;
    for (std::size_t k = 1; k < pages.size(); ++k) {
        auto* p = file.At(pages[k]);
        const std::size_t n = std::min(piece, d.size() - offset);
        p[0] = 0x02;
        p[1] = 0x01;
        Put16(p + 2, static_cast<std::uint32_t>(piece - n));
        // The last page gets 0 as its next page, which ends the chain.
        Put32(p + 4, k + 1 < pages.size() ? static_cast<std::uint32_t>(pages[k + 1]) : 0);
        std::memcpy(p + 8, d.data() + offset, n);
        offset += n;
    }
}

}  // namespace morvane::jetwriter::jetfile
