#include "jet/engine/JetValues.h"

#include <algorithm>

#include "jet/format/JetColumnTypes.h"

namespace morvane::jetsource {

using namespace jetwire;

int DaoType(int jetType) { return jetformat::ColumnTypeOf(static_cast<std::uint8_t>(jetType)).DaoType; }

bool GivesText(int jetType) { return jetformat::GivesText(static_cast<std::uint8_t>(jetType)); }

namespace {

void AssignBinaryText(Text& t, std::string_view bytes) {
    t.resize((bytes.size() + 1) / 2);
    for (std::size_t i = 0, u = 0; i < bytes.size(); i += 2, ++u) {
        unsigned lo = static_cast<unsigned char>(bytes[i]);
        unsigned hi = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
        t[u] = static_cast<char16_t>(lo | (hi << 8));
    }
}

// The reader's UTF-8 as text; ASCII, by far the most usual, is widened in one go.
void AssignText(Text& t, std::string_view bytes) {
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            t = Utf8ToText(bytes);
            return;
        }
    }
    // Widened unit by unit into the text's room (assign from a char range would make a
    // temporary text first).
    t.resize(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) t[i] = static_cast<unsigned char>(bytes[i]);
}

}  // namespace

Text BinaryText(std::string_view bytes) {
    Text t;
    AssignBinaryText(t, bytes);
    return t;
}

Variant ToVariant(const WireValueView& v) {
    switch (v.Tag) {
    case kText: {
        Text t;
        AssignText(t, v.Bytes);
        return Variant(std::move(t));
    }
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

void AssignVariant(const WireValueView& v, Variant& out) {
    switch (v.Tag) {
    case kText: AssignText(out.TextToFill(), v.Bytes); return;
    case kBinary: AssignBinaryText(out.TextToFill(), v.Bytes); return;
    default: out = ToVariant(v); return;
    }
}

Variant ToVariant(const WireValue& v) { return ToVariant(WireValueView{v.Tag, v.Int, v.Real, v.Bytes}); }

namespace {

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A stored name (UTF-8) against an ASCII name, without letter case as CompareNoCase compares:
// an ASCII name letter by letter, any other through its folded units.
bool SameName(std::string_view stored, std::string_view name) {
    if (std::any_of(stored.begin(), stored.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return CompareNoCase(Utf8ToText(stored), T(name)) == 0;
    return stored.size() == name.size() && std::equal(stored.begin(), stored.end(), name.begin(),
                                                      [](char a, char b) { return AsciiLower(a) == AsciiLower(b); });
}

}  // namespace

const WireProperty* FindStored(const std::vector<WireProperty>& props, const char* name) {
    for (const auto& p : props)
        if (SameName(p.Name, name)) return &p;
    return nullptr;
}

Variant StoredOr(const std::vector<WireProperty>& props, const char* name, Variant fallback) {
    const WireProperty* p = FindStored(props, name);
    return p ? ToVariant(p->Value) : fallback;
}

}  // namespace morvane::jetsource
