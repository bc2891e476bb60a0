#include "generator/SchemaRules.h"

#include "text/Err.h"

namespace morvane {

namespace {

const Dictionary& TablePrefixes() {
    static const Dictionary prefixes = [] {
        Dictionary d;
        d.Add(u"TBL", u"tbl");
        return d;
    }();
    return prefixes;
}

const Dictionary& QueryPrefixes() {
    static const Dictionary prefixes = [] {
        Dictionary d;
        d.Add(u"QRY", u"qry");
        return d;
    }();
    return prefixes;
}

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

bool HasKnownPrefix(const Text& name, const Dictionary& prefixes, std::int32_t prefixLen) {
    return prefixes.Exists(UCase(Left(name, static_cast<std::size_t>(prefixLen < 0 ? 0 : prefixLen))));
}

bool HasTablePrefix(const Text& name) { return HasKnownPrefix(name, TablePrefixes()); }
bool HasQueryPrefix(const Text& name) { return HasKnownPrefix(name, QueryPrefixes()); }

bool IsSystemName(const Text& name) { return LCase(Left(name, 4)) == u"msys"; }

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
