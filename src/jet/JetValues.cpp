#include "jet/JetValues.h"

namespace morvane::jetsource {

using namespace jetwire;

int DaoType(int jetType) {
    switch (jetType) {
    case 0x10: return 20;   // decimal
    case 0x12: return 4;    // complex column: a long id
    case 0x13: return 16;   // big integer
    default: return jetType;  // 1..12 and 15 are the same numbers
    }
}

Text BinaryText(std::string_view bytes) {
    Text t;
    t.reserve((bytes.size() + 1) / 2);
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        unsigned lo = static_cast<unsigned char>(bytes[i]);
        unsigned hi = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
        t.push_back(static_cast<char16_t>(lo | (hi << 8)));
    }
    return t;
}

namespace {

// The reader's UTF-8 as text; ASCII, by far the most usual, is widened in one go.
Text DecodeText(std::string_view bytes) {
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) return Utf8ToText(bytes);
    return Text(bytes.begin(), bytes.end());
}

}  // namespace

Variant ToVariant(const WireValueView& v) {
    switch (v.Tag) {
    case kText: return Variant(DecodeText(v.Bytes));
    case kInt: return Variant(v.Int);
    case kDouble: return Variant(v.Real);
    case kCurrency: return Variant(CurrencyValue{v.Int});
    case kDate: return Variant(DateValue{v.Real});
    case kBool: return Variant(v.Int != 0);
    case kBinary: return Variant(BinaryText(v.Bytes));
    case kNull: break;
    }
    return Variant();
}

Variant ToVariant(const WireValue& v) { return ToVariant(WireValueView{v.Tag, v.Int, v.Real, v.Bytes}); }

const WireProperty* FindStored(const std::vector<WireProperty>& props, const char* name) {
    for (const auto& p : props)
        if (CompareNoCase(Utf8ToText(p.Name), T(name)) == 0) return &p;
    return nullptr;
}

Variant StoredOr(const std::vector<WireProperty>& props, const char* name, Variant fallback) {
    const WireProperty* p = FindStored(props, name);
    return p ? ToVariant(p->Value) : fallback;
}

}  // namespace morvane::jetsource
