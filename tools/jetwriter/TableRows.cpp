/*
 * Lays out table columns and encodes rows into data pages. MakeColumn sets type, length and flags,
 * Layout then assigns offsets and variable indexes, and WriteRows needs both done before it turns
 * cells into bytes through BuildRow. Long values pass through LongValueField, which keeps them in
 * the row or hands them to a sink that fills separate pages. The table collects the page numbers
 * and counters that the usage maps and the table definition need later.
 */
#include "PhysTable.h"

#include <algorithm>
#include <cstring>

namespace morvane::jetwriter::jetfile {

namespace {

constexpr std::size_t kInlineLongValue = 64;  // long values up to this size stay in the row

}  // namespace

PhysColumn MakeColumn(const std::u16string& name, int type, int textChars, bool autoNumber) {
    PhysColumn c;
    c.name = name;
    c.type = type;
    c.autoNumber = autoNumber;
    switch (type) {
    case 0x01: c.length = 1; break;
    case 0x02: c.length = 1; break;
    case 0x03: c.length = 2; break;
    case 0x04: c.length = 4; break;
    case 0x05: c.length = 8; break;
    case 0x06: c.length = 4; break;
    case 0x07: c.length = 8; break;
    case 0x08: c.length = 8; break;
    case kTypeBinary: c.length = 255; break;
    case 0x0A:
        // Text is measured in UTF-16 bytes, so 40 characters give a length of 80.
        c.length = textChars * 2;
        c.text = true;
        break;
    case kTypeOle:
        c.length = 0;
        c.longValue = true;
        break;
    case 0x0C:
        c.length = 0;
        c.text = true;
        c.longValue = true;
        break;
    default: break;
    }
    const bool fixed = type <= 0x08;
    // Bit 0x01 marks a fixed column and 0x04 an auto-number, so an auto-number Long gets 0x17 and
    // a Text column 0x12.
    c.flags = (fixed ? 0x13 : 0x12) | (autoNumber ? 0x04 : 0);
    return c;
}

// Call this once per table, since numVar counts on from its current value. Long, Yes/No, Text,
// Double get the fixed offsets 0, 0, none and 4, which makes fixedSize 12; Text has varIndex 0 and
// Double has varBefore 1.
void Layout(PhysTable& t) {
    int fixedOffset = 0;
    for (auto& c : t.columns) {
        c.varBefore = t.numVar;
        if (c.type == 0x01) {
            c.fixedOffset = 0;  // a Yes/No value lives in the null mask
        } else if (c.type <= 0x08) {
            c.fixedOffset = fixedOffset;
            fixedOffset += c.length;
        } else {
            c.varIndex = t.numVar++;
        }
    }
    t.fixedSize = fixedOffset;
}

// Places long-value rows on the table's long-value pages.
class LongValueSink {
public:
    LongValueSink(PageFile& file, PhysTable& table) : mFile(file), mTable(table) {}

    std::uint32_t Put(const Bytes& row) {
        // Only the latest page is tried, so space left on earlier ones is not used again.
        if (mPage < 0 || !mFile.Fits(mPage, row.size())) {
            mPage = mFile.NewDataPage(static_cast<std::uint32_t>(mTable.tdefPage), true);
            mTable.lvPages.push_back(mPage);
        }
        return RowPointer(mPage, mFile.AddRow(mPage, row));
    }

private:
    PageFile& mFile;
    PhysTable& mTable;
    int mPage = -1;
};

// The 12-byte long-value field of a row, with inline data or pointers to long-value rows.
Bytes LongValueField(const Bytes& data, LongValueSink& sink) {
    // The first four bytes hold the data size, with the two top bits telling the storage form:
    // 0x80000000 for inline, 0x40000000 for a single row, neither for a chain. Ten bytes of data
    // give 0x8000000A and a field of 22 bytes.
    Bytes field(12, 0);
    const auto size = static_cast<std::uint32_t>(data.size());
    if (data.size() <= kInlineLongValue) {
        Put32(field.data(), size | 0x80000000u);
        field.insert(field.end(), data.begin(), data.end());
    } else if (data.size() <= static_cast<std::size_t>(kMaxRow)) {
        Put32(field.data(), size | 0x40000000u);
        Put32(field.data() + 4, sink.Put(data));
    } else {
        // A chain: every piece starts with the pointer to the next; written from the last piece.
        constexpr std::size_t piece = kMaxRow - 4;
        const std::size_t pieces = (data.size() + piece - 1) / piece;
        // A pointer of 0 marks the end of the chain.
        std::uint32_t next = 0;
        // Going backwards means the pointer to the following piece is known when a row is written.
        // Data of 2 * piece + 1 bytes makes three rows, and the one-byte tail is written first.
        for (std::size_t k = pieces; k-- > 0;) {
            Bytes row;
            Append32(row, next);
            const auto from = data.begin() + static_cast<std::ptrdiff_t>(k * piece);
            const auto to = data.begin() + static_cast<std::ptrdiff_t>(std::min(data.size(), (k + 1) * piece));
            row.insert(row.end(), from, to);
            next = sink.Put(row);
        }
        Put32(field.data(), size);
        Put32(field.data() + 4, next);
    }
    return field;
}

// A row is the column count, the fixed area, the variable data, then a trailer read from the end.
// A Long and a 3-byte binary value give 2 + 4 + 3 bytes, the end offset 9, the start 6, the
// variable count 1 and a one-byte mask of 0x03, 16 bytes in all.
Bytes BuildRow(const PhysTable& t, const std::vector<PhysCell>& cells, LongValueSink& sink, std::size_t rowNo) {
    const std::size_t n = t.columns.size();
    Bytes row(2 + static_cast<std::size_t>(t.fixedSize), 0);
    Put16(row.data(), static_cast<std::uint32_t>(n));
    Bytes mask((n + 7) / 8, 0);
    const auto setBit = [&](std::size_t i) { mask[i / 8] |= static_cast<std::uint8_t>(1u << (i % 8)); };
    std::vector<std::uint32_t> varStart(static_cast<std::size_t>(t.numVar), 0);

    for (std::size_t i = 0; i < n; ++i) {
        const auto& c = t.columns[i];
        const auto& cell = cells[i];
        // A null fixed cell leaves its bytes zero and its mask bit clear.
        if (c.varIndex >= 0 || std::holds_alternative<std::monostate>(cell)) {
            continue;
        }
        auto* p = row.data() + 2 + c.fixedOffset;
        switch (c.type) {
        case 0x01:
            if (std::get<bool>(cell)) {
                setBit(i);
            }
            // Skips the setBit after the switch, which would turn false into true. A null Yes/No
            // value therefore reads the same as false.
            continue;
        case 0x02: p[0] = static_cast<std::uint8_t>(std::get<std::int64_t>(cell)); break;
        case 0x03: Put16(p, static_cast<std::uint32_t>(std::get<std::int64_t>(cell))); break;
        case 0x04: Put32(p, static_cast<std::uint32_t>(std::get<std::int64_t>(cell))); break;
        case 0x05: {
            const auto v = static_cast<std::uint64_t>(std::get<std::int64_t>(cell));
            Put32(p, static_cast<std::uint32_t>(v));
            Put32(p + 4, static_cast<std::uint32_t>(v >> 32));
            break;
        }
        case 0x06: {
            const float f = static_cast<float>(std::get<double>(cell));
            std::memcpy(p, &f, 4);
            break;
        }
        case 0x07:
        case 0x08: {
            const double d = std::get<double>(cell);
            std::memcpy(p, &d, 8);
            break;
        }
        default: break;
        }
        setBit(i);
    }
    for (std::size_t i = 0; i < n; ++i) {  // variable columns in their own order
        const auto& c = t.columns[i];
        if (c.varIndex < 0) {
            continue;
        }
        // The start is recorded before the null test, so a null column has an offset too and takes
        // no bytes there.
        varStart[static_cast<std::size_t>(c.varIndex)] = static_cast<std::uint32_t>(row.size());
        const auto& cell = cells[i];
        if (std::holds_alternative<std::monostate>(cell)) {
            continue;
        }
        setBit(i);
        Bytes data =
            std::holds_alternative<Bytes>(cell) ? std::get<Bytes>(cell) : EncodeText(std::get<std::u16string>(cell));
        if (c.longValue) {
            data = LongValueField(data, sink);
        }
        row.insert(row.end(), data.begin(), data.end());
    }
    // The size is taken before the append, so it is the offset just past the variable data.
    Append16(row, static_cast<std::uint32_t>(row.size()));
    // Starts are stored last column first.
    for (auto it = varStart.rbegin(); it != varStart.rend(); ++it) {
        Append16(row, *it);
    }
    Append16(row, static_cast<std::uint32_t>(t.numVar));
    row.insert(row.end(), mask.begin(), mask.end());
    // The limit applies to the whole row with its trailer, while long values count only with their
    // field.
    if (row.size() > static_cast<std::size_t>(kMaxRow)) {
        throw DescriptionError("table " + Quoted(t.name) + ", row " + std::to_string(rowNo) + ": the row takes " +
                               std::to_string(row.size()) + " bytes, more than a page holds (" +
                               std::to_string(kMaxRow) + "); use Memo columns for long texts");
    }
    if (row.size() > 0xFFFF) {
        throw DescriptionError("table " + Quoted(t.name) + ": row too long");
    }
    return row;
}

void WriteRows(PageFile& file, PhysTable& t) {
    LongValueSink sink(file, t);
    int page = -1;
    std::size_t rowNo = 0;
    t.rowCount = t.source ? t.source->rows.size() : t.rows.size();
    std::vector<PhysCell> converted;
    for (std::size_t r = 0; r < t.rowCount; ++r) {
        ++rowNo;
        if (t.source) {
            converted.clear();
            for (const auto& cell : t.source->rows[r]) {
                // Copies each cell into the wider PhysCell type, which leaves the const
                // description unchanged when auto-numbers are filled in.
                std::visit([&](const auto& v) { converted.emplace_back(v); }, cell);
            }
        }
        // For a table without a source this refers to the stored row, so assigned numbers stay in
        // t.rows.
        auto& cells = t.source ? converted : t.rows[r];
        for (std::size_t i = 0; i < t.columns.size(); ++i) {
            if (!t.columns[i].autoNumber) {
                continue;
            }
            // Given numbers raise the counter and nulls take the next one: null, 10, null becomes
            // 1, 10, 11.
            if (std::holds_alternative<std::monostate>(cells[i])) {
                cells[i] = ++t.lastAutoNumber;
            } else {
                t.lastAutoNumber = std::max(t.lastAutoNumber, std::get<std::int64_t>(cells[i]));
            }
        }
        // This may allocate long-value pages, so they can lie between the table's data pages.
        const Bytes row = BuildRow(t, cells, sink, rowNo);
        if (page < 0 || !file.Fits(page, row.size())) {
            page = file.NewDataPage(static_cast<std::uint32_t>(t.tdefPage));
            t.dataPages.push_back(page);
        }
        file.AddRow(page, row);
    }
}

}  // namespace morvane::jetwriter::jetfile
