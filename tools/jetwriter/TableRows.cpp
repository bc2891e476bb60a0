/*
 * Lays out a table's columns and turns its cells into rows on data pages. MakeColumn and then
 * Layout must have run, and tdefPage must be set, before WriteRows, which fills in auto-numbers,
 * has BuildRow make each row's bytes and adds them to the current page. Long values above a small
 * size go through a LongValueSink to pages of their own, and the row keeps a pointer. The row
 * count, last auto-number and page lists stay in the PhysTable for whoever writes the definition
 * and usage maps.
 */
#include "PhysTable.h"

#include "jet/format/JetColumnTypes.h"
#include "jet/format/JetLongValue.h"
#include "jet/format/JetTableLayout.h"

#include <algorithm>
#include <cstring>

namespace morvane::jetwriter::jetfile {

namespace {

namespace longvalue = jetformat::longvalue;
constexpr std::size_t kInlineLongValue = 64;  // long values up to this size stay in the row

}  // namespace

// Fills in what follows from the arguments alone: varIndex stays -1 and the offsets 0 until Layout
// has seen the columns together. textChars counts only for Text, where 50 characters give a length
// of 100 bytes.
PhysColumn MakeColumn(const std::u16string& name, int type, int textChars, bool autoNumber) {
    namespace jettype = jetformat::jettype;
    const jetformat::ColumnType& info = jetformat::ColumnTypeOf(static_cast<std::uint8_t>(type));
    PhysColumn c;
    c.name = name;
    c.type = type;
    c.autoNumber = autoNumber;
    c.length = info.Size;
    c.text = info.Kind == jetformat::ValueKind::Text || info.Kind == jetformat::ValueKind::Memo;
    c.longValue = info.Kind == jetformat::ValueKind::Memo || info.Kind == jetformat::ValueKind::Ole;
    if (type == jettype::kBool) {
        c.length = 1;  // declared so; the value lives in the null mask
    } else if (type == jettype::kBinary) {
        c.length = 255;
    } else if (type == jettype::kText) {
        c.length = textChars * 2;
    }
    c.flags = jetformat::kColumnUpdatable | jetformat::kColumnNullable | (info.Fixed ? jetformat::kColumnFixed : 0) |
              (autoNumber ? jetformat::kColumnAutoNumber : 0);
    return c;
}

// To be run once per table, because variable columns are numbered on from t.numVar, which must
// start at 0. For Long, Text, Yes/No, Double, Memo, the Long lies at offset 0 and the Double at 4,
// fixedSize is 12, and Text and Memo get varIndex 0 and 1.
void Layout(PhysTable& t) {
    int fixedOffset = 0;
    for (auto& c : t.columns) {
        c.varBefore = t.numVar;
        const jetformat::ColumnType& info = jetformat::ColumnTypeOf(static_cast<std::uint8_t>(c.type));
        if (info.Kind == jetformat::ValueKind::Bool) {
            c.fixedOffset = 0;  // a Yes/No value lives in the null mask
        } else if (info.Fixed) {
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

    // Only the latest page is tried; earlier ones are not revisited. The first page is made on the
    // first call, so a table whose long values all stay inline gets none.
    std::uint32_t Put(const Bytes& row) {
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
    Bytes field(longvalue::kFieldSize, 0);
    const auto size = static_cast<std::uint32_t>(data.size());
    // Size and storage kind share the first four bytes. The limit is on stored bytes: a compressed
    // memo of 62 characters takes 64 and stays inline, one of 63 goes to a page.
    if (data.size() <= kInlineLongValue) {
        Put32(field.data(), size | longvalue::kInline);
        field.insert(field.end(), data.begin(), data.end());
    } else if (data.size() <= static_cast<std::size_t>(kMaxRow)) {
        Put32(field.data(), size | longvalue::kSingle);
        Put32(field.data() + longvalue::kPointerAt, sink.Put(data));
    } else {
        // A chain: every piece starts with the pointer to the next; written from the last piece.
        constexpr std::size_t piece = kMaxRow - longvalue::kChainPointerSize;
        // A piece holds 4076 bytes, so 10000 bytes make three: 4076, 4076 and 1848. Going
        // backwards, the pointer to the following piece is known when a row is written; the last
        // piece stores 0.
        const std::size_t pieces = (data.size() + piece - 1) / piece;
        std::uint32_t next = 0;
        for (std::size_t k = pieces; k-- > 0;) {
            Bytes row;
            Append32(row, next);
            const auto from = data.begin() + static_cast<std::ptrdiff_t>(k * piece);
            const auto to = data.begin() + static_cast<std::ptrdiff_t>(std::min(data.size(), (k + 1) * piece));
            row.insert(row.end(), from, to);
            next = sink.Put(row);
        }
        Put32(field.data(), size | longvalue::kChain);
        Put32(field.data() + longvalue::kPointerAt, next);
    }
    return field;
}

// A fixed column's value at p (its place in the row); false for a Yes/No column, whose value is
// its null mask bit alone.
bool PutFixed(const PhysColumn& c, const PhysCell& cell, std::uint8_t* p) {
    const jetformat::ColumnType& info = jetformat::ColumnTypeOf(static_cast<std::uint8_t>(c.type));
    switch (info.Kind) {
    case jetformat::ValueKind::Bool: return false;
    case jetformat::ValueKind::Integer:
    case jetformat::ValueKind::Currency: {
        const auto v = static_cast<std::uint64_t>(std::get<std::int64_t>(cell));
        // Low byte first and only Size bytes, so -1 in a 2-byte column becomes FF FF.
        for (std::size_t k = 0; k < info.Size; ++k) p[k] = static_cast<std::uint8_t>(v >> (8 * k));
        return true;
    }
    case jetformat::ValueKind::Real:
    case jetformat::ValueKind::Date: {
        const double d = std::get<double>(cell);
        if (info.Size == 4) {
            const float f = static_cast<float>(d);
            std::memcpy(p, &f, 4);
        } else {
            std::memcpy(p, &d, 8);
        }
        return true;
    }
    default: return true;
    }
}

// The row's end: the end of the variable data, the variable columns' starts backwards, their
// count and the null mask.
void EndRow(Bytes& row, const std::vector<std::uint32_t>& varStart, const Bytes& mask) {
    // Offsets count from the row's start. A Long and the Text abc give 2 bytes of column count, 4
    // fixed and 5 of compressed text, so the text starts at 6 and ends at 11. Then follow 11, 6,
    // the count 1 and the mask 03, 18 bytes in all.
    Append16(row, static_cast<std::uint32_t>(row.size()));
    for (auto it = varStart.rbegin(); it != varStart.rend(); ++it) {
        Append16(row, *it);
    }
    Append16(row, static_cast<std::uint32_t>(varStart.size()));
    row.insert(row.end(), mask.begin(), mask.end());
}

Bytes BuildRow(const PhysTable& t, const std::vector<PhysCell>& cells, LongValueSink& sink, std::size_t rowNo) {
    const std::size_t n = t.columns.size();
    Bytes row(2 + static_cast<std::size_t>(t.fixedSize), 0);
    Put16(row.data(), static_cast<std::uint32_t>(n));
    Bytes mask((n + 7) / 8, 0);
    // Bit i belongs to column i: column 9 is bit 1 of the second byte.
    const auto setBit = [&](std::size_t i) { mask[i / 8] |= static_cast<std::uint8_t>(1u << (i % 8)); };
    std::vector<std::uint32_t> varStart(static_cast<std::size_t>(t.numVar), 0);

    for (std::size_t i = 0; i < n; ++i) {
        const auto& c = t.columns[i];
        const auto& cell = cells[i];
        if (c.varIndex >= 0 || std::holds_alternative<std::monostate>(cell)) {
            continue;
        }
        // PutFixed returns false only for Yes/No, so std::get<bool> is not reached for other
        // kinds. A null Yes/No was skipped above and is stored just like No.
        if (PutFixed(c, cell, row.data() + 2 + c.fixedOffset) || std::get<bool>(cell)) {
            setBit(i);
        }
    }
    for (std::size_t i = 0; i < n; ++i) {  // variable columns in their own order
        const auto& c = t.columns[i];
        if (c.varIndex < 0) {
            continue;
        }
        // Recorded for null columns too: their start equals that of the next variable column, or
        // the end of the data, so they take no bytes.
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
    EndRow(row, varStart, mask);
    // Checked with the tail included. A row that passes fits on an empty page, so WriteRows can
    // add it to a fresh page without asking Fits again.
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
            // Source rows are copied, so numbers filled in below stay out of the description; rows
            // held by t itself are changed in place.
            converted.clear();
            for (const auto& cell : t.source->rows[r]) {
                std::visit([&](const auto& v) { converted.emplace_back(v); }, cell);
            }
        }
        auto& cells = t.source ? converted : t.rows[r];
        for (std::size_t i = 0; i < t.columns.size(); ++i) {
            if (!t.columns[i].autoNumber) {
                continue;
            }
            // Starting from 0, the cells null, 10, null become 1, 10, 11. An explicit number below
            // the highest so far leaves the counter alone.
            if (std::holds_alternative<std::monostate>(cells[i])) {
                cells[i] = ++t.lastAutoNumber;
            } else {
                t.lastAutoNumber = std::max(t.lastAutoNumber, std::get<std::int64_t>(cells[i]));
            }
        }
        // This may append long-value pages to the file, so it runs before the data page is looked
        // up; page is a number and survives the buffer moving.
        const Bytes row = BuildRow(t, cells, sink, rowNo);
        if (page < 0 || !file.Fits(page, row.size())) {
            page = file.NewDataPage(static_cast<std::uint32_t>(t.tdefPage));
            t.dataPages.push_back(page);
        }
        file.AddRow(page, row);
    }
}

}  // namespace morvane::jetwriter::jetfile
