#include "generator/SchemaRules.h"

#include "text/Err.h"

namespace morvane {

namespace {

// A property's value as text: a text as it is (no copy), another value turned into text. Null
// or a failing read gives nothing.
class ValueText {
public:
    explicit ValueText(IProperty& property) {
        mRead = StepTest([&] {
            mValue = property.Value();
            if (mValue.IsNull()) return false;
            if (!std::holds_alternative<Text>(mValue.Value())) mConverted = mValue.ToText();
            return true;
        });
    }
    [[nodiscard]] bool Read() const noexcept { return mRead; }
    [[nodiscard]] TextView View() const {
        const auto* text = std::get_if<Text>(&mValue.Value());
        return text != nullptr ? TextView(*text) : TextView(mConverted);
    }

private:
    Variant mValue;
    Text mConverted;
    bool mRead = false;
};

// UCase(text) == upper, without the upper-cased copy.
bool UpperEquals(TextView text, TextView upper) {
    if (text.size() != upper.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (UpperUnit(text[i]) != upper[i]) return false;
    }
    return true;
}

}  // namespace

bool ContainsLower(TextView text, TextView lower) {
    if (text.size() < lower.size()) return false;
    for (std::size_t at = 0; at + lower.size() <= text.size(); ++at) {
        if (LowerEquals(text.substr(at, lower.size()), lower)) return true;
    }
    return false;
}

Dictionary MakePrefixDictionary(const std::vector<Text>& given, TextView builtIn) {
    Dictionary prefixes;
    if (given.empty()) {
        prefixes.Add(UCase(builtIn), Text(builtIn));
        return prefixes;
    }
    for (const Text& prefix : given) {
        const Text key = UCase(prefix);
        if (!prefixes.Exists(key)) prefixes.Add(key, prefix);
    }
    return prefixes;
}

std::optional<std::size_t> KnownPrefixLength(const Text& name, const Dictionary& prefixes) {
    std::optional<std::size_t> longest;
    for (const Text& key : prefixes.Keys()) {
        if (key.size() > name.size() || (longest && *longest >= key.size())) continue;
        if (UpperEquals(TextView(name).substr(0, key.size()), key)) longest = key.size();
    }
    return longest;
}

bool HasKnownPrefix(const Text& name, const Dictionary& prefixes) {
    return KnownPrefixLength(name, prefixes).has_value();
}

bool HasTablePrefix(const Text& name, const std::vector<Text>& prefixes) {
    return HasKnownPrefix(name, MakePrefixDictionary(prefixes, kBuiltInTablePrefix));
}

bool HasQueryPrefix(const Text& name, const std::vector<Text>& prefixes) {
    return HasKnownPrefix(name, MakePrefixDictionary(prefixes, kBuiltInQueryPrefix));
}

bool IsSystemName(const Text& name) { return LowerEquals(TextView(name).substr(0, 4), u"msys"); }

bool IsSystemTable(ITableDef& table, const Text& name) {
    if (IsSystemName(name)) return true;
    constexpr std::uint32_t kSystemObject = 0x80000002u;
    bool system = false;
    Step([&] {
        for (const auto& property : table.Properties()) {
            if (!StepTest([&] { return LowerEquals(property->Name(), u"attributes"); })) continue;
            Step([&] {
                const Variant value = property->Value();
                if (const auto* number = std::get_if<std::int64_t>(&value.Value())) {
                    system = (static_cast<std::uint32_t>(*number) & kSystemObject) != 0;
                }
            });
            break;
        }
    });
    return system;
}

bool IsSystemQuery(IQueryDef& query, const Text& name) {
    if (IsSystemName(name)) return true;
    bool system = false;
    Step([&] { system = query.IsSystemObject(); });
    return system;
}

TypeTableVerdict ExamineTypeTable(ITableDef& table, bool fieldsOnlyWhenMarked) {
    TypeTableVerdict v;
    // The first property named "description" decides; its value must contain "typetable".
    Step([&] {
        for (const auto& property : table.Properties()) {
            if (StepTest([&] { return LowerEquals(property->Name(), u"description"); })) {
                const ValueText value(*property);
                v.hasDescriptionMarker = value.Read() && ContainsLower(value.View(), u"typetable");
                break;
            }
        }
    });
    if (!v.hasDescriptionMarker && fieldsOnlyWhenMarked) return v;

    Step([&] {
        for (const auto& field : table.Fields()) {
            Text name;
            const bool named = Step([&] { name = field->Name(); });
            if (named && LowerEquals(name, u"lngid")) {
                v.hasIdField = true;
            } else if (named && LowerEquals(name, u"strtype")) {
                v.hasNameField = true;
            } else {
                Step([&] {
                    for (const auto& property : field->Properties()) {
                        const ValueText value(*property);
                        if (!value.Read() || !ContainsLower(value.View(), u"type")) continue;
                        if (ContainsLower(value.View(), u"typeid")) {
                            v.hasIdField = true;
                            break;
                        }
                        if (ContainsLower(value.View(), u"typename")) {
                            v.hasNameField = true;
                            break;
                        }
                    }
                });
            }
        }
    });
    v.is = v.hasDescriptionMarker && v.hasIdField && v.hasNameField;
    return v;
}

}  // namespace morvane
