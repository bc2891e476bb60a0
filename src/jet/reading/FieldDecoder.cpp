#include "jet/reading/FieldDecoder.h"

#include <cstdio>
#include <cstring>

#include "jet/format/JetText.h"
#include "jet/format/JetTypes.h"
#include "jet/format/LittleEndian.h"

namespace morvane::jetreader {

using namespace morvane::jetwire;

namespace {

// The table, the column and where the row lies, for a message about one of its fields.
std::string FieldName(const IJetTable& table, std::size_t column) {
    std::string out = table.Definition().Name + ", column " + table.Definition().Columns[column].Name;
    if (const IJetTable::RowPlace p = table.Place(); p.Known)
        out += ", row " + std::to_string(p.Row) + " of page " + std::to_string(p.Page);
    return out;
}

// The data of a long value (memo or OLE), capped by the length its header declares.
std::string LongValue(IJetTable& table, std::size_t column, std::string_view field) {
    if (field.size() < kLongValueHeader) throw DamagedFile(FieldName(table, column) + ": long value header cut short");
    const std::uint32_t declared = Le32(reinterpret_cast<const unsigned char*>(field.data())) & 0x3FFFFFFF;
    if (declared > kMaxValueBytes) throw DamagedFile(FieldName(table, column) + ": long value too long");
    if (declared == 0) return {};
    return table.ReadLongValue(column, declared);
}

std::string GuidText(const unsigned char* p) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", Le32(p), Le16(p + 4),
                  Le16(p + 6), p[8], p[9], p[10], p[11], p[12], p[13], p[14], p[15]);
    return buf;
}

}  // namespace

WireValue DecodeField(IJetTable& table, std::size_t column, bool jet3) {
    const RawField& f = table.Field(column);
    const std::uint8_t type = table.Definition().Columns[column].Type;
    WireValue v;
    if (f.Null) return v;
    const auto* p = reinterpret_cast<const unsigned char*>(f.Bytes.data());
    const std::size_t n = f.Bytes.size();
    auto need = [&](std::size_t k) {
        if (n < k) throw DamagedFile(FieldName(table, column) + ": fixed field cut short");
    };
    switch (type) {
    case jettype::kBool:
        v.Tag = kBool;
        v.Int = n > 0 && p[0] != 0;
        break;
    case jettype::kByte:
        need(1);
        v.Tag = kInt;
        v.Int = p[0];
        break;
    case jettype::kInt:
        need(2);
        v.Tag = kInt;
        v.Int = static_cast<std::int16_t>(Le16(p));
        break;
    case jettype::kLong:
    case jettype::kComplex:
        need(4);
        v.Tag = kInt;
        v.Int = static_cast<std::int32_t>(Le32(p));
        break;
    case jettype::kBigInt:
        need(8);
        v.Tag = kInt;
        std::memcpy(&v.Int, p, 8);
        break;
    case jettype::kMoney:
        need(8);
        v.Tag = kCurrency;
        std::memcpy(&v.Int, p, 8);
        break;
    case jettype::kFloat: {
        need(4);
        float x;
        std::memcpy(&x, p, 4);
        v.Tag = kDouble;
        v.Real = x;
        break;
    }
    case jettype::kDouble:
        need(8);
        v.Tag = kDouble;
        std::memcpy(&v.Real, p, 8);
        break;
    case jettype::kDateTime:
        need(8);
        v.Tag = kDate;
        std::memcpy(&v.Real, p, 8);
        break;
    case jettype::kText:
        v.Tag = kText;
        v.Bytes = jetformat::JetTextToUtf8(f.Bytes, jet3);
        break;
    case jettype::kMemo:
        v.Tag = kText;
        v.Bytes = jetformat::JetTextToUtf8(LongValue(table, column, f.Bytes), jet3);
        break;
    case jettype::kOle:
        v.Tag = kBinary;
        v.Bytes = LongValue(table, column, f.Bytes);
        break;
    case jettype::kRepId:
        need(16);
        v.Tag = kText;
        v.Bytes = GuidText(p);
        break;
    case jettype::kNumeric:
        need(17);
        v.Tag = kText;
        v.Bytes = table.NumericText(column);
        break;
    default:
        v.Tag = kBinary;
        v.Bytes.assign(f.Bytes);
        break;
    }
    return v;
}

void DecodeRow(IJetTable& table, bool jet3, std::vector<WireValue>& out) {
    const std::size_t n = table.Definition().Columns.size();
    out.assign(n, WireValue{});
    for (std::size_t c = 0; c < n; ++c) out[c] = DecodeField(table, c, jet3);
}

}  // namespace morvane::jetreader

namespace morvane::jetreader {

namespace {

void EncodeField(IJetTable& table, bool jet3, std::size_t c, std::uint8_t type, Writer& out, RowScratch& scratch) {
    if (type != jettype::kText && type != jettype::kMemo) {
        out.Value(DecodeField(table, c, jet3));
        return;
    }
    const RawField& f = table.Field(c);
    if (f.Null) {
        out.U8(kNull);
        return;
    }
    // The text is decoded straight into the batch's bytes.
    if (type == jettype::kText) {
        out.U8(kText).StrBy(
            [&](std::string& bytes) { jetformat::AppendJetTextUtf8(bytes, scratch.Units, f.Bytes, jet3); });
    } else {
        const std::string data = LongValue(table, c, f.Bytes);  // may fail: before anything is written
        out.U8(kText).StrBy(
            [&](std::string& bytes) { jetformat::AppendJetTextUtf8(bytes, scratch.Units, data, jet3); });
    }
}

}  // namespace

void EncodeRow(IJetTable& table, bool jet3, Writer& out, RowScratch& scratch) {
    const auto& columns = table.Definition().Columns;
    for (std::size_t c = 0; c < columns.size(); ++c) EncodeField(table, jet3, c, columns[c].Type, out, scratch);
}

void EncodeRow(IJetTable& table, bool jet3, const std::vector<std::size_t>& chosen, Writer& out, RowScratch& scratch) {
    const auto& columns = table.Definition().Columns;
    for (const std::size_t c : chosen) EncodeField(table, jet3, c, columns.at(c).Type, out, scratch);
}

}  // namespace morvane::jetreader
