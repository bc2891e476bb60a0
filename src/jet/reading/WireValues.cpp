/*
 * Turns the bytes of a row's field or of a stored property into a tagged WireValue, the kind given
 * by ColumnTypeOf choosing the path. ToWireValue takes fields and ParseLvProp takes whole property
 * blobs; both check the length first and then share SetScalarValue for the fixed-size kinds, which
 * checks nothing itself. They part on short input: a field throws with its column's name, while a
 * property makes ParseLvProp return false.
 */
#include "jet/reading/WireValues.h"

#include "jet/decoder/JetDecodeError.h"
#include "jet/decoder/JetLongValue.h"
#include "jet/format/FieldValues.h"
#include "jet/format/JetText.h"
#include "jet/format/PropertyBlob.h"

namespace morvane::jetreader {

using namespace morvane::jetwire;
using jetformat::ValueKind;

// The tag tells which member holds the value: Int for integers and currency, Real for floating
// numbers and dates. Any other kind leaves v as it came.
void SetScalarValue(const jetformat::ColumnType& type, const unsigned char* p, WireValue& v) {
    switch (type.Kind) {
    case ValueKind::Integer:
        v.Tag = kInt;
        v.Int = jetformat::FixedInteger(p, type.Size);
        break;
    case ValueKind::Currency:
        v.Tag = kCurrency;
        v.Int = jetformat::FixedInteger(p, 8);
        break;
    case ValueKind::Real:
        v.Tag = kDouble;
        v.Real = jetformat::FixedReal(p, type.Size);
        break;
    case ValueKind::Date:
        v.Tag = kDate;
        v.Real = jetformat::FixedReal(p, 8);
        break;
    default: break;
    }
}

std::string NumericToString(std::string_view b, int scale) {
    if (b.size() < jetformat::kDecimalSize) jetdecoder::ThrowDamaged("decimal cut short");
    return jetformat::DecimalText(b, scale);
}

WireValue ToWireValue(const jetdecoder::JetFile& file, const jetdecoder::ColumnDef& column,
                      const jetdecoder::Field& field, const std::string& what) {
    const jetformat::ColumnType& type = jetformat::ColumnTypeOf(column.Type);
    WireValue v;
    // A Yes/No field has its value in the null flag, so this must come before the null return
    // below: a No (Null set) becomes kBool 0, where the later return would give it no kBool tag.
    if (type.Kind == ValueKind::Bool) {
        v.Tag = kBool;
        v.Int = field.Null ? 0 : 1;
        return v;
    }
    if (field.Null) return v;
    const std::string_view b = field.Bytes;
    auto need = [&](std::size_t n) {
        if (b.size() < n) jetdecoder::ThrowDamaged(what + ": column " + column.Name + " cut short");
    };
    // Called only for Memo and Ole, whose field bytes are handed to ReadLongValue to get the value
    // instead of being taken as the value.
    auto longValue = [&] {
        return jetdecoder::ReadLongValue(file, b, kMaxValueBytes, what + ": column " + column.Name);
    };
    switch (type.Kind) {
    case ValueKind::Bool: break;
    case ValueKind::Integer:
    case ValueKind::Currency:
    case ValueKind::Real:
    case ValueKind::Date:
        need(type.Size);
        SetScalarValue(type, reinterpret_cast<const unsigned char*>(b.data()), v);
        break;
    case ValueKind::Text:
        v.Tag = kText;
        v.Bytes = jetformat::JetTextToUtf8(b, file.IsJet3());
        break;
    case ValueKind::Memo:
        v.Tag = kText;
        // The cap applies to the stored bytes, before the conversion, so the UTF-8 text may come
        // out at another length.
        v.Bytes = jetformat::JetTextToUtf8(longValue(), file.IsJet3());
        break;
    case ValueKind::Ole:
        v.Tag = kBinary;
        v.Bytes = longValue();
        break;
    case ValueKind::Guid:
        need(jetformat::kGuidSize);
        v.Tag = kText;
        v.Bytes = jetformat::GuidText(b);
        break;
    case ValueKind::Decimal:
        // Checked here although NumericToString checks too, so that the failure names the column.
        need(jetformat::kDecimalSize);
        v.Tag = kText;
        v.Bytes = NumericToString(b, column.Scale);
        break;
    case ValueKind::Binary:
        v.Tag = kBinary;
        v.Bytes.assign(b);
        break;
    }
    return v;
}

namespace {

// A stored property's value. Property blobs hold the types of Jet 3 (up to Memo) by their
// kinds, with a memo's text and an OLE value's bytes in place; any other type is kept as its
// bytes. False for a value shorter than its type.
bool PropertyValue(const jetformat::StoredProperty& p, bool jet3, WireValue& v) {
    const jetformat::ColumnType& type = jetformat::ColumnTypeOf(p.Type);
    const auto* bytes = reinterpret_cast<const unsigned char*>(p.Value.data());
    const ValueKind kind = p.Type <= jetformat::jettype::kMemo ? type.Kind : ValueKind::Binary;
    switch (kind) {
    case ValueKind::Bool:
        v.Tag = kBool;
        // Unlike a row's field, a property keeps its Yes/No in the first byte: no bytes or a 0 is
        // false, any other byte is true, and an empty value is no failure.
        v.Int = !p.Value.empty() && bytes[0] != 0;
        return true;
    case ValueKind::Integer:
    case ValueKind::Currency:
    case ValueKind::Real:
    case ValueKind::Date:
        // SetScalarValue reads type.Size bytes without looking at the length, so a short value has
        // to be turned away first.
        if (p.Value.size() < type.Size) return false;
        SetScalarValue(type, bytes, v);
        return true;
    case ValueKind::Text:
    case ValueKind::Memo:
        v.Tag = kText;
        v.Bytes = jetformat::JetTextToUtf8(p.Value, jet3);
        return true;
    default:
        v.Tag = kBinary;
        v.Bytes.assign(p.Value);
        return true;
    }
}

}  // namespace

// Blocks are appended to out, which is not cleared first.
bool ParseLvProp(std::string_view blob, bool jet3, std::vector<WireBlock>& out) {
    std::vector<jetformat::PropertyBlock> blocks;
    const bool whole = jetformat::ParsePropertyBlob(blob, jet3, blocks);
    for (const jetformat::PropertyBlock& b : blocks) {
        WireBlock block;
        block.Name = b.Name;
        for (const jetformat::StoredProperty& p : b.Properties) {
            WireProperty prop;
            prop.Name = p.Name;
            prop.StoredType = p.Type;
            // The block in hand is dropped, since it joins out only when all its properties are
            // converted. With a short value in the second of three blocks, out gains the first
            // alone.
            if (!PropertyValue(p, jet3, prop.Value)) return false;
            block.Properties.push_back(std::move(prop));
        }
        out.push_back(std::move(block));
    }
    // Told only now, so that the blocks of a blob that broke off partway still reach out.
    return whole;
}

}  // namespace morvane::jetreader
