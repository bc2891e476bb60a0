#include "jet/reading/FieldDecoder.h"

#include "jet/format/FieldValues.h"
#include "jet/format/JetText.h"
#include "jet/reading/JetBackend.h"
#include "jet/format/LittleEndian.h"
#include "jet/reading/WireValues.h"

namespace morvane::jetreader {

using namespace morvane::jetwire;
using jetformat::Le32;
using jetformat::ValueKind;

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
    if (field.size() < jetformat::longvalue::kFieldSize)
        throw DamagedFile(FieldName(table, column) + ": long value header cut short");
    const std::uint32_t declared =
        Le32(reinterpret_cast<const unsigned char*>(field.data())) & jetformat::longvalue::kLengthMask;
    if (declared > kMaxValueBytes) throw DamagedFile(FieldName(table, column) + ": long value too long");
    if (declared == 0) return {};
    return table.ReadLongValue(column, declared);
}

}  // namespace

WireValue DecodeField(IJetTable& table, std::size_t column, bool jet3) {
    const RawField& f = table.Field(column);
    const jetformat::ColumnType& type = jetformat::ColumnTypeOf(table.Definition().Columns[column].Type);
    WireValue v;
    if (f.Null) return v;
    const auto* p = reinterpret_cast<const unsigned char*>(f.Bytes.data());
    const std::size_t n = f.Bytes.size();
    auto need = [&](std::size_t k) {
        if (n < k) throw DamagedFile(FieldName(table, column) + ": fixed field cut short");
    };
    switch (type.Kind) {
    case ValueKind::Bool:
        v.Tag = kBool;
        v.Int = n > 0 && p[0] != 0;
        break;
    case ValueKind::Integer:
    case ValueKind::Currency:
    case ValueKind::Real:
    case ValueKind::Date:
        need(type.Size);
        SetScalarValue(type, p, v);
        break;
    case ValueKind::Text:
        v.Tag = kText;
        v.Bytes = jetformat::JetTextToUtf8(f.Bytes, jet3);
        break;
    case ValueKind::Memo:
        v.Tag = kText;
        v.Bytes = jetformat::JetTextToUtf8(LongValue(table, column, f.Bytes), jet3);
        break;
    case ValueKind::Ole:
        v.Tag = kBinary;
        v.Bytes = LongValue(table, column, f.Bytes);
        break;
    case ValueKind::Guid:
        need(jetformat::kGuidSize);
        v.Tag = kText;
        v.Bytes = jetformat::GuidText(f.Bytes);
        break;
    case ValueKind::Decimal:
        need(jetformat::kDecimalSize);
        v.Tag = kText;
        v.Bytes = table.NumericText(column);
        break;
    case ValueKind::Binary:
        v.Tag = kBinary;
        v.Bytes.assign(f.Bytes);
        break;
    }
    return v;
}

void DecodeFieldText(IJetTable& table, std::size_t column, bool jet3, std::u16string& units, std::string& out) {
    out.clear();
    const RawField& f = table.Field(column);
    if (f.Null) return;
    switch (jetformat::ColumnTypeOf(table.Definition().Columns[column].Type).Kind) {
    case ValueKind::Text: jetformat::AppendJetTextUtf8(out, units, f.Bytes, jet3); return;
    case ValueKind::Memo: jetformat::AppendJetTextUtf8(out, units, LongValue(table, column, f.Bytes), jet3); return;
    case ValueKind::Binary: out.assign(f.Bytes); return;
    default: {
        WireValue v = DecodeField(table, column, jet3);
        if (v.Tag == kText || v.Tag == kBinary) out = std::move(v.Bytes);
        return;
    }
    }
}

void DecodeRow(IJetTable& table, bool jet3, std::vector<WireValue>& out) {
    const std::size_t n = table.Definition().Columns.size();
    out.assign(n, WireValue{});
    for (std::size_t c = 0; c < n; ++c) out[c] = DecodeField(table, c, jet3);
}

}  // namespace morvane::jetreader
