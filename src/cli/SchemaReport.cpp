#include "cli/SchemaReport.h"

#include <type_traits>

#include "generator/SchemaRules.h"
#include "text/Err.h"
#include "text/Secret.h"

namespace morvane {

using Json = nlohmann::ordered_json;

namespace {

Json ErrorJson(const ErrRecord& record) {
    Json error;
    error["number"] = record.Number;
    error["source"] = TextToUtf8(record.Source);
    error["description"] = TextToUtf8(record.Description);
    return error;
}

// Runs one read; on failure stores its error under errorKey and returns false.
template <class F>
bool TryRead(Json& target, const char* errorKey, F&& read) {
    try {
        std::forward<F>(read)();
        return true;
    } catch (...) {
        target[errorKey] = ErrorJson(RecordOfCurrentException());
        return false;
    }
}

// A linked table's Connect string is shown with its password masked ("PWD=***").
Variant ShownValue(const Text& propertyName, Variant value) {
    const Text* text = std::get_if<Text>(&value.Value());
    if (text == nullptr || CompareNoCase(propertyName, u"Connect") != 0) return value;
    return Variant(MaskConnectPassword(*text));
}

Json PropertiesJson(const PropertyList& properties) {
    Json list = Json::array();
    for (const auto& property : properties) {
        Json entry;
        entry["name"] = nullptr;
        if (!property) {
            entry["unreadable"] = true;
            list.push_back(std::move(entry));
            continue;
        }
        Text name;
        TryRead(entry, "nameError", [&] {
            name = property->Name();
            entry["name"] = TextToUtf8(name);
        });
        entry["value"] = nullptr;
        if (!TryRead(entry, "valueError",
                     [&] { entry["value"] = VariantToJson(ShownValue(name, property->Value())); })) {
            entry["unreadable"] = true;
        }
        list.push_back(std::move(entry));
    }
    return list;
}

const char* QueryTypeName(QueryType type) {
    switch (type) {
    case QueryType::Select: return "Select";
    case QueryType::Crosstab: return "Crosstab";
    case QueryType::Delete: return "Delete";
    case QueryType::Update: return "Update";
    case QueryType::Append: return "Append";
    case QueryType::MakeTable: return "MakeTable";
    case QueryType::DataDefinition: return "DataDefinition";
    case QueryType::PassThrough: return "PassThrough";
    case QueryType::Union: return "Union";
    }
    return "Unknown";
}

// "qualifies", then "reason" when it does not, then "system". prefixed: by the generator's own
// rule, so that the report and the modules agree.
void Qualification(Json& entry, bool named, bool system, bool prefixed) {
    system = named && system;
    entry["qualifies"] = named && prefixed && !system;
    if (named && system) entry["reason"] = "system";
    else if (named && !prefixed) entry["reason"] = "prefix";
    entry["system"] = system;
}

}  // namespace

Json SchemaTableJson(ITableDef& table, const SchemaReportSettings& settings) {
    Json entry;
    entry["name"] = nullptr;
    Text name;
    const bool named = TryRead(entry, "nameError", [&] {
        name = table.Name();
        entry["name"] = TextToUtf8(name);
    });
    Qualification(entry, named, named && IsSystemTable(table, name),
                  named && HasTablePrefix(name, settings.TablePrefixes));

    const auto examined = ExamineTypeTable(table);
    Json typeTable;
    typeTable["is"] = static_cast<bool>(examined.is);
    Json missing = Json::array();
    if (!examined.hasDescriptionMarker) missing.push_back("description");
    if (!examined.hasIdField) missing.push_back("id field");
    if (!examined.hasNameField) missing.push_back("name field");
    typeTable["missing"] = std::move(missing);
    entry["typeTable"] = std::move(typeTable);

    entry["properties"] = Json::array();
    TryRead(entry, "propertiesError", [&] { entry["properties"] = PropertiesJson(table.Properties()); });

    entry["fields"] = Json::array();
    FieldList fields;
    if (TryRead(entry, "fieldsError", [&] { fields = table.Fields(); })) {
        for (const auto& field : fields) {
            Json f;
            f["name"] = nullptr;
            if (field) {
                TryRead(f, "nameError", [&] { f["name"] = TextToUtf8(field->Name()); });
                f["properties"] = Json::array();
                TryRead(f, "propertiesError", [&] { f["properties"] = PropertiesJson(field->Properties()); });
            }
            entry["fields"].push_back(std::move(f));
        }
    }
    return entry;
}

Json SchemaQueryJson(IQueryDef& query, const SchemaReportSettings& settings) {
    Json entry;
    entry["name"] = nullptr;
    Text name;
    const bool named = TryRead(entry, "nameError", [&] {
        name = query.Name();
        entry["name"] = TextToUtf8(name);
    });
    entry["type"] = nullptr;
    TryRead(entry, "typeError", [&] {
        const QueryType type = query.Type();
        entry["type"] = QueryTypeName(type);
        entry["typeCode"] = static_cast<std::int32_t>(type);
    });
    Qualification(entry, named, named && IsSystemQuery(query, name),
                  named && HasQueryPrefix(name, settings.QueryPrefixes));

    entry["fields"] = Json::array();
    FieldList fields;
    if (TryRead(entry, "fieldsError", [&] { fields = query.Fields(); })) {
        for (const auto& field : fields) {
            Json f;
            f["name"] = nullptr;
            if (field) TryRead(f, "nameError", [&] { f["name"] = TextToUtf8(field->Name()); });
            entry["fields"].push_back(std::move(f));
        }
    }
    entry["parameters"] = Json::array();
    ParameterList parameters;
    if (TryRead(entry, "parametersError", [&] { parameters = query.Parameters(); })) {
        for (const auto& parameter : parameters) {
            Json p;
            p["name"] = nullptr;
            if (parameter) TryRead(p, "nameError", [&] { p["name"] = TextToUtf8(parameter->Name()); });
            entry["parameters"].push_back(std::move(p));
        }
    }
    return entry;
}

Json VariantToJson(const Variant& value) {
    return std::visit(
        [&](const auto& v) -> Json {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, NullValue>) return nullptr;
            else if constexpr (std::is_same_v<V, Text>) return TextToUtf8(v);
            else if constexpr (std::is_same_v<V, std::int64_t>) return v;
            else if constexpr (std::is_same_v<V, double>) return v;
            else if constexpr (std::is_same_v<V, bool>) return v;
            else return TextToUtf8(value.ToText());  // currency, date
        },
        value.Value());
}

namespace {

std::string Dumped(const Json& value) { return value.dump(2, ' ', false, Json::error_handler_t::replace); }

// An entry of a list two levels down: its lines indented by four more spaces (JSON text holds
// no raw line feed inside a string, so every line feed is a line of the layout).
void WriteEntry(std::ostream& out, const Json& entry, bool& first) {
    out << (first ? "\n    " : ",\n    ");
    first = false;
    const std::string text = Dumped(entry);
    for (char c : text) {
        out << c;
        if (c == '\n') out << "    ";
    }
}

}  // namespace

bool WriteSchemaReport(IDatabase& database, const Text& databasePath, std::ostream& out,
                       const std::function<bool()>& cancelled, const SchemaReportSettings& settings) {
    out << "{\n  \"database\": " << Dumped(Json(TextToUtf8(databasePath)));

    Json failures;
    TableDefList tables;
    const bool tablesRead = TryRead(failures, "tablesError", [&] { tables = database.TableDefs(); });
    out << ",\n  \"tables\": [";
    bool first = true;
    if (tablesRead) {
        for (const auto& table : tables) {
            if (table) {
                Json entry = SchemaTableJson(*table, settings);
                if (!(settings.UserObjectsOnly && entry["system"].get<bool>())) WriteEntry(out, entry, first);
            }
            if (cancelled && cancelled()) return false;
        }
    }
    out << (first ? "]" : "\n  ]");

    QueryDefList queries;
    const bool queriesRead = TryRead(failures, "queriesError", [&] { queries = database.QueryDefs(); });
    out << ",\n  \"queries\": [";
    first = true;
    if (queriesRead) {
        for (const auto& query : queries) {
            if (query) {
                Json entry = SchemaQueryJson(*query, settings);
                if (!(settings.UserObjectsOnly && entry["system"].get<bool>())) WriteEntry(out, entry, first);
            }
            if (cancelled && cancelled()) return false;
        }
    }
    out << (first ? "]" : "\n  ]");

    for (const auto& [key, value] : failures.items()) {
        out << ",\n  " << Dumped(Json(key)) << ": ";
        const std::string text = Dumped(value);
        for (char c : text) {
            out << c;
            if (c == '\n') out << "  ";
        }
    }
    out << "\n}\n";
    return true;
}

}  // namespace morvane
