#include "generator/SchemaRules.h"

#include "text/Err.h"

namespace morvane {

namespace {

// A property value as lower-cased text; Null or a failing read gives nothing.
bool LowerValue(IProperty& property, Text& out) {
    return StepTest([&] {
        const Variant value = property.Value();
        if (value.IsNull()) return false;
        out = LCase(value.ToText());
        return true;
    });
}

}  // namespace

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
        if (UCase(Left(name, key.size())) == key) longest = key.size();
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

bool IsSystemName(const Text& name) { return LCase(Left(name, 4)) == u"msys"; }

bool IsSystemTable(ITableDef& table, const Text& name) {
    if (IsSystemName(name)) return true;
    constexpr std::uint32_t kSystemObject = 0x80000002u;
    bool system = false;
    Step([&] {
        for (const auto& property : table.Properties()) {
            if (!StepTest([&] { return LCase(property->Name()) == u"attributes"; })) continue;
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
            if (StepTest([&] { return LCase(property->Name()) == u"description"; })) {
                Text value;
                v.hasDescriptionMarker = LowerValue(*property, value) && Contains(value, u"typetable");
                break;
            }
        }
    });
    if (!v.hasDescriptionMarker && fieldsOnlyWhenMarked) return v;

    Step([&] {
        for (const auto& field : table.Fields()) {
            Text name;
            const bool named = Step([&] { name = LCase(field->Name()); });
            if (named && name == u"lngid") {
                v.hasIdField = true;
            } else if (named && name == u"strtype") {
                v.hasNameField = true;
            } else {
                Step([&] {
                    for (const auto& property : field->Properties()) {
                        Text value;
                        if (!LowerValue(*property, value) || value.find(u"type") == Text::npos) continue;
                        if (Contains(value, u"typeid")) {
                            v.hasIdField = true;
                            break;
                        }
                        if (Contains(value, u"typename")) {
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
