#include "JetWriter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unistd.h>

namespace morvane::jetwriter {

namespace {

constexpr int kPage = JetWriter::kPageSize;
constexpr int kDataHeader = 14;             // type, free space, owner, 4 spare bytes, row count
constexpr int kMaxRowsPerPage = 255;         // a row pointer keeps the row number in one byte
constexpr int kMaxRow = kPage - kDataHeader - 2;
constexpr std::size_t kInlineLongValue = 64; // long values up to this size stay in the row
constexpr int kMapBits = 64 * 8;              // pages one type-0 usage map covers
constexpr int kMapPageBits = (kPage - 4) * 8; // pages one bitmap page of a type-1 map covers

// Jet column type bytes beyond those of the description.
constexpr int kTypeBinary = 0x09;
constexpr int kTypeOle = 0x0B;

constexpr std::uint32_t kSystemFlags = 0x80000002u;
constexpr std::int32_t kTablesParentId = 0x0F000001;

using Bytes = std::vector<std::uint8_t>;

void Put16(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::uint8_t* p, std::uint32_t v)
{
    Put16(p, v & 0xFFFF);
    Put16(p + 2, v >> 16);
}

[[nodiscard]] int Get16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }

void Append16(Bytes& b, std::uint32_t v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Append32(Bytes& b, std::uint32_t v)
{
    Append16(b, v & 0xFFFF);
    Append16(b, v >> 16);
}

void AppendUcs2(Bytes& b, const std::u16string& s)
{
    for (char16_t c : s) {
        Append16(b, c);
    }
}

// Text as stored: one byte per character after FF FE when every character fits a byte and
// that is shorter, otherwise UCS-2.
[[nodiscard]] Bytes EncodeText(const std::u16string& s)
{
    Bytes out;
    const bool compressible = s.size() > 2 && std::all_of(s.begin(), s.end(), [](char16_t c) { return c >= 1 && c <= 0xFF; });
    if (compressible) {
        out.reserve(s.size() + 2);
        out.push_back(0xFF);
        out.push_back(0xFE);
        for (char16_t c : s) {
            out.push_back(static_cast<std::uint8_t>(c));
        }
    } else {
        out.reserve(s.size() * 2);
        AppendUcs2(out, s);
    }
    return out;
}

[[nodiscard]] std::uint32_t RowPointer(int page, int row) { return (static_cast<std::uint32_t>(page) << 8) | static_cast<std::uint32_t>(row); }

std::string Quoted(const std::u16string& s) { return "\"" + Utf16ToUtf8(s) + "\""; }

// The file being built: pages in memory, allocated in order.
class PageFile {
public:
    int Allocate()
    {
        mData.resize(mData.size() + kPage, 0);
        return mCount++;
    }
    [[nodiscard]] std::uint8_t* At(int page) { return mData.data() + static_cast<std::size_t>(page) * kPage; }
    [[nodiscard]] int Count() const { return mCount; }
    [[nodiscard]] std::vector<std::uint8_t> Take() { return std::move(mData); }

    // A data page (also used for long values and usage maps): 01 01, free space, owner.
    int NewDataPage(std::uint32_t owner, bool longValues = false)
    {
        const int page = Allocate();
        auto* p = At(page);
        p[0] = 0x01;
        p[1] = 0x01;
        Put16(p + 2, kPage - kDataHeader);
        if (longValues) {
            std::memcpy(p + 4, "LVAL", 4);
        } else {
            Put32(p + 4, owner);
        }
        return page;
    }

    [[nodiscard]] bool Fits(int page, std::size_t len)
    {
        const auto* p = At(page);
        const int rows = Get16(p + 12);
        return rows < kMaxRowsPerPage && static_cast<int>(len) + 2 <= Get16(p + 2);
    }

    // Places a row below the previous one; returns its row number. The caller checked Fits.
    int AddRow(int page, const Bytes& row)
    {
        auto* p = At(page);
        const int rows = Get16(p + 12);
        const int end = rows == 0 ? kPage : (Get16(p + kDataHeader + 2 * (rows - 1)) & 0x1FFF);
        const int start = end - static_cast<int>(row.size());
        std::memcpy(p + start, row.data(), row.size());
        Put16(p + kDataHeader + 2 * rows, static_cast<std::uint32_t>(start));
        Put16(p + 12, static_cast<std::uint32_t>(rows + 1));
        Put16(p + 2, static_cast<std::uint32_t>(start - (kDataHeader + 2 * (rows + 1))));
        return rows;
    }

private:
    std::vector<std::uint8_t> mData;
    int mCount = 0;
};

using PhysCell = std::variant<std::monostate, bool, std::int64_t, double, std::u16string, Bytes>;

struct PhysColumn {
    std::u16string name;
    int type = 0;
    int flags = 0;
    int length = 0;       // bytes in the fixed area, or the declared maximum of a variable column
    int varIndex = -1;    // -1 for a fixed column
    int varBefore = 0;    // variable columns before this one
    int fixedOffset = 0;
    bool text = false;    // text or memo: sort order and compression flag
    bool longValue = false;
    bool autoNumber = false;
};

struct PhysTable {
    std::u16string name;
    bool system = false;
    int tdefPage = 0;
    std::vector<PhysColumn> columns;
    std::vector<std::vector<PhysCell>> rows; // system tables; user tables read theirs from source
    const TableDesc* source = nullptr;
    std::size_t rowCount = 0;
    int numVar = 0;
    int fixedSize = 0;
    std::int64_t lastAutoNumber = 0;
    std::vector<int> dataPages;
    std::vector<int> lvPages;
    std::uint32_t usedMap = 0;
    std::uint32_t freeMap = 0;
    std::vector<std::array<std::uint32_t, 2>> lvMaps; // per long-value column: used, free
};

PhysColumn MakeColumn(const std::u16string& name, int type, int textChars = 0, bool autoNumber = false)
{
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
    case 0x0A: c.length = textChars * 2; c.text = true; break;
    case kTypeOle: c.length = 0; c.longValue = true; break;
    case 0x0C: c.length = 0; c.text = true; c.longValue = true; break;
    default: break;
    }
    const bool fixed = type <= 0x08;
    c.flags = (fixed ? 0x13 : 0x12) | (autoNumber ? 0x04 : 0);
    return c;
}

// Lays out the fixed area and numbers the variable columns.
void Layout(PhysTable& t)
{
    int fixedOffset = 0;
    for (auto& c : t.columns) {
        c.varBefore = t.numVar;
        if (c.type == 0x01) {
            c.fixedOffset = 0; // a Yes/No value lives in the null mask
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

    std::uint32_t Put(const Bytes& row)
    {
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
Bytes LongValueField(const Bytes& data, LongValueSink& sink)
{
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
        std::uint32_t next = 0;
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

Bytes BuildRow(const PhysTable& t, const std::vector<PhysCell>& cells, LongValueSink& sink, std::size_t rowNo)
{
    const std::size_t n = t.columns.size();
    Bytes row(2 + static_cast<std::size_t>(t.fixedSize), 0);
    Put16(row.data(), static_cast<std::uint32_t>(n));
    Bytes mask((n + 7) / 8, 0);
    const auto setBit = [&](std::size_t i) { mask[i / 8] |= static_cast<std::uint8_t>(1u << (i % 8)); };
    std::vector<std::uint32_t> varStart(static_cast<std::size_t>(t.numVar), 0);

    for (std::size_t i = 0; i < n; ++i) {
        const auto& c = t.columns[i];
        const auto& cell = cells[i];
        if (c.varIndex >= 0 || std::holds_alternative<std::monostate>(cell)) {
            continue;
        }
        auto* p = row.data() + 2 + c.fixedOffset;
        switch (c.type) {
        case 0x01:
            if (std::get<bool>(cell)) {
                setBit(i);
            }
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
    for (std::size_t i = 0; i < n; ++i) { // variable columns in their own order
        const auto& c = t.columns[i];
        if (c.varIndex < 0) {
            continue;
        }
        varStart[static_cast<std::size_t>(c.varIndex)] = static_cast<std::uint32_t>(row.size());
        const auto& cell = cells[i];
        if (std::holds_alternative<std::monostate>(cell)) {
            continue;
        }
        setBit(i);
        Bytes data = std::holds_alternative<Bytes>(cell) ? std::get<Bytes>(cell) : EncodeText(std::get<std::u16string>(cell));
        if (c.longValue) {
            data = LongValueField(data, sink);
        }
        row.insert(row.end(), data.begin(), data.end());
    }
    Append16(row, static_cast<std::uint32_t>(row.size()));
    for (auto it = varStart.rbegin(); it != varStart.rend(); ++it) {
        Append16(row, *it);
    }
    Append16(row, static_cast<std::uint32_t>(t.numVar));
    row.insert(row.end(), mask.begin(), mask.end());
    if (row.size() > static_cast<std::size_t>(kMaxRow)) {
        throw DescriptionError("table " + Quoted(t.name) + ", row " + std::to_string(rowNo) + ": the row takes "
                               + std::to_string(row.size()) + " bytes, more than a page holds (" + std::to_string(kMaxRow)
                               + "); use Memo columns for long texts");
    }
    if (row.size() > 0xFFFF) {
        throw DescriptionError("table " + Quoted(t.name) + ": row too long");
    }
    return row;
}

void WriteRows(PageFile& file, PhysTable& t)
{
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
                std::visit([&](const auto& v) { converted.emplace_back(v); }, cell);
            }
        }
        auto& cells = t.source ? converted : t.rows[r];
        for (std::size_t i = 0; i < t.columns.size(); ++i) {
            if (!t.columns[i].autoNumber) {
                continue;
            }
            if (std::holds_alternative<std::monostate>(cells[i])) {
                cells[i] = ++t.lastAutoNumber;
            } else {
                t.lastAutoNumber = std::max(t.lastAutoNumber, std::get<std::int64_t>(cells[i]));
            }
        }
        const Bytes row = BuildRow(t, cells, sink, rowNo);
        if (page < 0 || !file.Fits(page, row.size())) {
            page = file.NewDataPage(static_cast<std::uint32_t>(t.tdefPage));
            t.dataPages.push_back(page);
        }
        file.AddRow(page, row);
    }
}

// Places usage-map rows on shared map pages.
class MapSink {
public:
    explicit MapSink(PageFile& file) : mFile(file) {}

    std::uint32_t Put(std::vector<int> pages)
    {
        std::sort(pages.begin(), pages.end());
        Bytes row;
        if (pages.empty() || pages.back() - pages.front() < kMapBits) {
            const int start = pages.empty() ? 0 : pages.front();
            row.assign(5 + kMapBits / 8, 0);
            row[0] = 0x00;
            Put32(row.data() + 1, static_cast<std::uint32_t>(start));
            for (int p : pages) {
                row[5 + static_cast<std::size_t>((p - start) / 8)] |= static_cast<std::uint8_t>(1u << ((p - start) % 8));
            }
        } else {
            // Type 1: the row lists bitmap pages; bitmap page k covers pages k*kMapPageBits onwards.
            const int count = pages.back() / kMapPageBits + 1;
            std::vector<int> bitmapPages;
            for (int k = 0; k < count; ++k) {
                const int bp = mFile.Allocate();
                auto* b = mFile.At(bp);
                b[0] = 0x05;
                b[1] = 0x01;
                bitmapPages.push_back(bp);
            }
            for (int p : pages) {
                auto* b = mFile.At(bitmapPages[static_cast<std::size_t>(p / kMapPageBits)]);
                const int bit = p % kMapPageBits;
                b[4 + bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
            }
            row.push_back(0x01);
            for (int bp : bitmapPages) {
                Append32(row, static_cast<std::uint32_t>(bp));
            }
        }
        if (mPage < 0 || !mFile.Fits(mPage, row.size())) {
            mPage = mFile.NewDataPage(0);
        }
        return RowPointer(mPage, mFile.AddRow(mPage, row));
    }

private:
    PageFile& mFile;
    int mPage = -1;
};

void WriteTableDefinition(PageFile& file, const PhysTable& t)
{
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
        Put16(e + 7, static_cast<std::uint32_t>(c.varIndex >= 0 ? c.varIndex : c.varBefore));
        Put16(e + 9, static_cast<std::uint32_t>(i));
        if (c.text) {
            Put16(e + 11, 0x0409); // general sort order
        }
        e[15] = static_cast<std::uint8_t>(c.flags);
        e[16] = c.text ? 0x01 : 0x00; // compressed unicode allowed
        Put16(e + 21, static_cast<std::uint32_t>(c.varIndex >= 0 ? 0 : c.fixedOffset));
        Put16(e + 23, static_cast<std::uint32_t>(c.length));
        d.insert(d.end(), e, e + 25);
    }
    for (const auto& c : t.columns) {
        Append16(d, static_cast<std::uint32_t>(c.name.size() * 2));
        AppendUcs2(d, c.name);
    }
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
    for (std::size_t rest = d.size() - kPage; rest > 0; rest -= std::min(rest, piece)) {
        pages.push_back(file.Allocate());
    }
    if (pages.size() > 64) {
        throw DescriptionError("table " + Quoted(t.name) + ": the table definition is too large");
    }
    Put32(&d[4], static_cast<std::uint32_t>(pages[1]));
    std::memcpy(file.At(pages[0]), d.data(), kPage);
    std::size_t offset = kPage;
    for (std::size_t k = 1; k < pages.size(); ++k) {
        auto* p = file.At(pages[k]);
        const std::size_t n = std::min(piece, d.size() - offset);
        p[0] = 0x02;
        p[1] = 0x01;
        Put16(p + 2, static_cast<std::uint32_t>(piece - n));
        Put32(p + 4, k + 1 < pages.size() ? static_cast<std::uint32_t>(pages[k + 1]) : 0);
        std::memcpy(p + 8, d.data() + offset, n);
        offset += n;
    }
}

// MSysObjects.LvProp: the names chunk, the object's block and one block per column.
Bytes PropertyBlob(const std::vector<Property>& objectProps, const std::vector<const ColumnDesc*>& columns)
{
    std::vector<std::u16string> names;
    const auto nameIndex = [&](const std::u16string& n) {
        const auto it = std::find(names.begin(), names.end(), n);
        if (it != names.end()) {
            return static_cast<int>(it - names.begin());
        }
        names.push_back(n);
        return static_cast<int>(names.size() - 1);
    };
    const auto entries = [&](const std::vector<Property>& props) {
        Bytes b;
        for (const auto& p : props) {
            Bytes value;
            int type = 10;
            if (const auto* s = std::get_if<std::u16string>(&p.value)) {
                AppendUcs2(value, *s);
            } else if (const auto* yes = std::get_if<bool>(&p.value)) {
                type = 1;
                value.push_back(*yes ? 0xFF : 0x00);
            } else {
                type = 4;
                Append32(value, static_cast<std::uint32_t>(std::get<std::int32_t>(p.value)));
            }
            Append16(b, static_cast<std::uint32_t>(8 + value.size()));
            b.push_back(0x00); // not a DDL property
            b.push_back(static_cast<std::uint8_t>(type));
            Append16(b, static_cast<std::uint32_t>(nameIndex(p.name)));
            Append16(b, static_cast<std::uint32_t>(value.size()));
            b.insert(b.end(), value.begin(), value.end());
        }
        return b;
    };
    const auto block = [&](int type, const std::u16string& name, const std::vector<Property>& props) {
        Bytes body;
        Append32(body, static_cast<std::uint32_t>(6 + name.size() * 2));
        Append16(body, static_cast<std::uint32_t>(name.size() * 2));
        AppendUcs2(body, name);
        const Bytes e = entries(props);
        body.insert(body.end(), e.begin(), e.end());
        Bytes chunk;
        Append32(chunk, static_cast<std::uint32_t>(6 + body.size()));
        Append16(chunk, static_cast<std::uint32_t>(type));
        chunk.insert(chunk.end(), body.begin(), body.end());
        return chunk;
    };
    Bytes blocks = block(0x00, u"", objectProps);
    for (const auto* c : columns) {
        const Bytes b = block(0x01, c->name, c->properties);
        blocks.insert(blocks.end(), b.begin(), b.end());
    }
    Bytes namesBody;
    for (const auto& n : names) {
        Append16(namesBody, static_cast<std::uint32_t>(n.size() * 2));
        AppendUcs2(namesBody, n);
    }
    Bytes out = {'M', 'R', '2', 0};
    Append32(out, static_cast<std::uint32_t>(6 + namesBody.size()));
    Append16(out, 0x80);
    out.insert(out.end(), namesBody.begin(), namesBody.end());
    out.insert(out.end(), blocks.begin(), blocks.end());
    return out;
}

int QueryTypeCode(QueryKind k)
{
    switch (k) {
    case QueryKind::Select: return 1;
    case QueryKind::MakeTable: return 2;
    case QueryKind::Append: return 3;
    case QueryKind::Update: return 4;
    case QueryKind::Delete: return 5;
    case QueryKind::Crosstab: return 6;
    case QueryKind::DataDefinition: return 7;
    case QueryKind::PassThrough: return 8;
    case QueryKind::Union: return 9;
    }
    return 1;
}

int QueryObjectFlags(QueryKind k)
{
    switch (k) {
    case QueryKind::Select: return 0;
    case QueryKind::Crosstab: return 16;
    case QueryKind::Delete: return 32;
    case QueryKind::Update: return 48;
    case QueryKind::Append: return 64;
    case QueryKind::MakeTable: return 80;
    case QueryKind::DataDefinition: return 96;
    case QueryKind::PassThrough: return 112;
    case QueryKind::Union: return 128;
    }
    return 0;
}

PhysCell TextOrNull(const std::u16string& s)
{
    if (s.empty()) {
        return std::monostate{};
    }
    return s;
}

// MSysQueries rows of one query: open, type, flags, parameters, inputs, columns, joins,
// where, group by, having, order by, close.
void AddQueryRows(PhysTable& t, std::int32_t id, const QueryDesc& q)
{
    const auto add = [&](int attribute, PhysCell name1, PhysCell name2, PhysCell expression, PhysCell flag) {
        t.rows.push_back({std::int64_t{id}, std::int64_t{attribute}, std::monostate{}, std::move(name1), std::move(name2),
                          std::move(expression), std::move(flag), std::monostate{}});
    };
    const PhysCell none = std::monostate{};
    add(0, none, none, none, std::int64_t{0});
    add(1, TextOrNull(q.target), none, none, std::int64_t{QueryTypeCode(q.kind)});
    add(3, TextOrNull(q.top), none, none, std::int64_t{q.flags});
    for (const auto& p : q.parameters) {
        add(2, p.name, none, none, std::int64_t{p.type});
    }
    for (const auto& in : q.inputs) {
        add(5, TextOrNull(in.name), TextOrNull(in.alias), TextOrNull(in.expression), none);
    }
    for (const auto& c : q.columns) {
        add(6, TextOrNull(c.alias), TextOrNull(c.name2), TextOrNull(c.expression), std::int64_t{c.flag});
    }
    for (const auto& j : q.joins) {
        add(7, TextOrNull(j.left), TextOrNull(j.right), TextOrNull(j.expression), std::int64_t{j.type});
    }
    if (!q.where.empty()) {
        add(8, none, none, q.where, none);
    }
    for (const auto& g : q.groupBy) {
        add(9, none, none, g, std::int64_t{0});
    }
    if (!q.having.empty()) {
        add(10, none, none, q.having, none);
    }
    for (const auto& o : q.orderBy) {
        add(11, o.descending ? PhysCell{std::u16string(u"D")} : none, none, o.expression, none);
    }
    add(255, none, none, none, none);
}

// RC4, used to mask the header area of page 0.
void Rc4(std::uint8_t* data, std::size_t len, const std::uint8_t* key, std::size_t keyLen)
{
    std::uint8_t s[256];
    for (int i = 0; i < 256; ++i) {
        s[i] = static_cast<std::uint8_t>(i);
    }
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[static_cast<std::size_t>(i) % keyLen]) & 0xFF;
        std::swap(s[i], s[j]);
    }
    for (std::size_t n = 0, i = 0, j = 0; n < len; ++n) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        data[n] ^= s[(s[i] + s[j]) & 0xFF];
    }
}

void WriteHeader(PageFile& file, double created)
{
    auto* p = file.At(0);
    static const std::uint8_t start[] = {0x00, 0x01, 0x00, 0x00, 'S', 't', 'a', 'n', 'd', 'a', 'r', 'd',
                                         ' ', 'J', 'e', 't', ' ', 'D', 'B', 0x00, 0x01, 0x00, 0x00, 0x00};
    std::memcpy(p, start, sizeof start);
    static const std::uint8_t plainStart[] = {0x00, 0x01, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
                                              0x03, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00};
    std::memcpy(p + 0x18, plainStart, sizeof plainStart);
    Put16(p + 0x3C, 1252); // code page
    Put32(p + 0x3E, 0);    // database key: 0 = pages are not encrypted
    // An empty password: the mask the readers derive from the creation date, unchanged.
    const auto days = static_cast<std::uint32_t>(static_cast<std::int32_t>(std::floor(created)));
    for (int i = 0; i < 40; i += 4) {
        Put32(p + 0x42 + i, days);
    }
    Put16(p + 0x6E, 0x0409); // sort order
    std::memcpy(p + 0x72, &created, 8);
    static const std::uint8_t key[] = {0xC7, 0xDA, 0x39, 0x6B};
    Rc4(p + 0x18, 0x80, key, sizeof key);
    static const std::uint8_t tail[] = {0x54, 0x06, 0x00, 0x00, '4', '.', '0', 0x00};
    std::memcpy(p + 0x98, tail, sizeof tail);
}

PhysTable UserTable(const TableDesc& d)
{
    PhysTable t;
    t.name = d.name;
    for (const auto& c : d.columns) {
        t.columns.push_back(MakeColumn(c.name, ColumnTypeCode(c.type), c.size, c.type == ColumnType::AutoNumber));
    }
    Layout(t);
    t.source = &d;
    return t;
}

} // namespace

std::vector<std::uint8_t> JetWriter::Build(const DatabaseDesc& vDatabase)
{
    PageFile file;
    file.Allocate();                 // 0: header
    file.NewDataPage(0);             // 1: the database's own usage map, unused by readers
    std::vector<PhysTable> tables;

    PhysTable objects;
    objects.name = u"MSysObjects";
    objects.system = true;
    objects.columns = {MakeColumn(u"Id", 0x04),          MakeColumn(u"ParentId", 0x04), MakeColumn(u"Name", 0x0A, 128),
                       MakeColumn(u"Type", 0x03),        MakeColumn(u"DateCreate", 0x08), MakeColumn(u"DateUpdate", 0x08),
                       MakeColumn(u"Flags", 0x04),       MakeColumn(u"ForeignName", 0x0A, 128),
                       MakeColumn(u"Database", 0x0C),    MakeColumn(u"Connect", 0x0C), MakeColumn(u"LvProp", kTypeOle)};
    Layout(objects);
    objects.tdefPage = file.Allocate(); // 2, where the readers look for the catalog

    PhysTable queries;
    queries.name = u"MSysQueries";
    queries.system = true;
    queries.columns = {MakeColumn(u"ObjectId", 0x04), MakeColumn(u"Attribute", 0x02), MakeColumn(u"Order", kTypeBinary),
                       MakeColumn(u"Name1", 0x0A, 255), MakeColumn(u"Name2", 0x0A, 255), MakeColumn(u"Expression", 0x0C),
                       MakeColumn(u"Flag", 0x03),       MakeColumn(u"LvExtra", 0x04)};
    Layout(queries);
    queries.tdefPage = file.Allocate();

    tables.reserve(vDatabase.tables.size());
    for (const auto& d : vDatabase.tables) {
        tables.push_back(UserTable(d));
        tables.back().tdefPage = file.Allocate();
    }
    for (auto& t : tables) {
        WriteRows(file, t);
    }

    std::vector<std::int32_t> queryIds;
    for (std::size_t i = 0; i < vDatabase.queries.size(); ++i) {
        queryIds.push_back(static_cast<std::int32_t>(0x80000008u + static_cast<std::uint32_t>(i)));
        AddQueryRows(queries, queryIds.back(), vDatabase.queries[i]);
    }
    WriteRows(file, queries);

    const PhysCell created = vDatabase.created;
    const auto addObject = [&](std::int32_t id, const std::u16string& name, int type, std::uint32_t flags, PhysCell props) {
        objects.rows.push_back({std::int64_t{id}, std::int64_t{kTablesParentId}, name, std::int64_t{type}, created, created,
                                std::int64_t{static_cast<std::int32_t>(flags)}, std::monostate{}, std::monostate{},
                                std::monostate{}, std::move(props)});
    };
    addObject(objects.tdefPage, objects.name, 1, kSystemFlags, std::monostate{});
    addObject(queries.tdefPage, queries.name, 1, kSystemFlags, std::monostate{});
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const auto& d = vDatabase.tables[i];
        std::vector<const ColumnDesc*> withProps;
        for (const auto& c : d.columns) {
            if (!c.properties.empty()) {
                withProps.push_back(&c);
            }
        }
        PhysCell props = std::monostate{};
        if (!d.properties.empty() || !withProps.empty()) {
            props = PropertyBlob(d.properties, withProps);
        }
        addObject(tables[i].tdefPage, d.name, 1, 0, std::move(props));
    }
    for (std::size_t i = 0; i < vDatabase.queries.size(); ++i) {
        const auto& q = vDatabase.queries[i];
        PhysCell props = std::monostate{};
        if (!q.properties.empty()) {
            props = PropertyBlob(q.properties, {});
        }
        addObject(queryIds[i], q.name, 5, static_cast<std::uint32_t>(QueryObjectFlags(q.kind)), std::move(props));
    }
    WriteRows(file, objects);

    tables.insert(tables.begin(), std::move(queries));
    tables.insert(tables.begin(), std::move(objects));
    MapSink maps(file);
    for (auto& t : tables) {
        t.usedMap = maps.Put(t.dataPages);
        t.freeMap = maps.Put({});
        for (const auto& c : t.columns) {
            if (c.longValue) {
                t.lvMaps.push_back({maps.Put(t.lvPages), maps.Put({})});
            }
        }
    }
    for (const auto& t : tables) {
        WriteTableDefinition(file, t);
    }
    WriteHeader(file, vDatabase.created);
    return file.Take();
}

void JetWriter::WriteFile(const DatabaseDesc& vDatabase, const std::filesystem::path& vPath)
{
    const auto bytes = Build(vDatabase);
    auto temp = vPath;
    temp += ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            throw std::runtime_error("cannot create " + temp.string());
        }
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            throw std::runtime_error("cannot write " + temp.string());
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, vPath, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        throw std::runtime_error("cannot rename " + temp.string() + " to " + vPath.string() + ": " + ec.message());
    }
}

} // namespace morvane::jetwriter
