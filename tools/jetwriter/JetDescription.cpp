#include "JetDescription.h"
#include "DescriptionParsing.h"

#include "jet/format/JetColumnTypes.h"
#include "text/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>

namespace morvane::jetwriter {

std::u16string Utf8ToUtf16(const std::string& vText) { return Utf8ToText(vText); }

std::string Utf16ToUtf8(const std::u16string& vText) { return TextToUtf8(vText); }

std::string Quoted(const std::u16string& vName) { return "\"" + Utf16ToUtf8(vName) + "\""; }

namespace describe {

std::string Where(const TableDesc& vTable, const ColumnDesc* vColumn, std::size_t vRow) {
    std::string s = "table " + Quoted(vTable.name);
    if (vColumn) {
        s += ", column " + Quoted(vColumn->name);
    }
    if (vRow > 0) {
        s += ", row " + std::to_string(vRow);
    }
    return s;
}

std::u16string NameKey(const std::u16string& vName) {
    std::u16string k = vName;
    for (auto& c : k) {
        if (c >= u'A' && c <= u'Z') {
            c = static_cast<char16_t>(c + 32);
        } else if (c >= 0xC0 && c <= 0xDE && c != 0xD7) {
            c = static_cast<char16_t>(c + 32);
        }
    }
    return k;
}

void CheckName(const std::u16string& vName, const std::string& vWhat) {
    if (vName.empty()) {
        throw DescriptionError(vWhat + ": the name is empty");
    }
    if (vName.size() > 64) {
        throw DescriptionError(vWhat + ": the name is longer than 64 characters");
    }
}

std::u16string ObjectName(const json& vObject, const std::string& vWhat) {
    if (!vObject.is_object()) {
        throw DescriptionError(vWhat + " must be an object");
    }
    std::u16string name = TextMember(vObject, "name", vWhat);
    CheckName(name, vWhat);
    return name;
}

std::u16string TextMember(const json& vObject, const char* vKey, const std::string& vWhere) {
    const auto it = vObject.find(vKey);
    if (it == vObject.end() || it->is_null()) {
        return {};
    }
    if (!it->is_string()) {
        throw DescriptionError(vWhere + ": \"" + vKey + "\" must be a text");
    }
    return Utf8ToUtf16(it->get<std::string>());
}

std::vector<Property> ParseProperties(const json& vObject, const std::string& vWhere) {
    std::vector<Property> props;
    const auto it = vObject.find("properties");
    if (it == vObject.end()) {
        return props;
    }
    if (!it->is_object()) {
        throw DescriptionError(vWhere + ": \"properties\" must be an object");
    }
    for (const auto& [key, value] : it->items()) {
        Property p{Utf8ToUtf16(key), std::u16string{}};
        if (value.is_string()) {
            p.value = Utf8ToUtf16(value.get<std::string>());
        } else if (value.is_boolean()) {
            p.value = value.get<bool>();
        } else if (value.is_number_integer() && value.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                   value.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max()) {
            p.value = static_cast<std::int32_t>(value.get<std::int64_t>());
        } else {
            throw DescriptionError(vWhere + ", property \"" + key +
                                   "\": a property is a text, a yes/no or a long integer");
        }
        props.push_back(std::move(p));
    }
    return props;
}

std::string TypeList() {
    return "Text, Memo, Byte, Integer, Long, Single, Double, Currency, DateTime, YesNo, AutoNumber";
}

}  // namespace describe

using namespace describe;

int ColumnTypeCode(ColumnType vType) {
    namespace jettype = jetformat::jettype;
    switch (vType) {
    case ColumnType::Boolean: return jettype::kBool;
    case ColumnType::Byte: return jettype::kByte;
    case ColumnType::Integer: return jettype::kInt;
    case ColumnType::Long:
    case ColumnType::AutoNumber: return jettype::kLong;
    case ColumnType::Currency: return jettype::kMoney;
    case ColumnType::Single: return jettype::kFloat;
    case ColumnType::Double: return jettype::kDouble;
    case ColumnType::DateTime: return jettype::kDateTime;
    case ColumnType::Text: return jettype::kText;
    case ColumnType::Memo: return jettype::kMemo;
    }
    return 0;
}

int DataTypeCode(ColumnType vType) {
    return jetformat::ColumnTypeOf(static_cast<std::uint8_t>(ColumnTypeCode(vType))).DaoType;
}

bool ColumnTypeFromName(const std::string& vName, ColumnType& rType) {
    static const std::pair<const char*, ColumnType> names[] = {
        {"text", ColumnType::Text},
        {"memo", ColumnType::Memo},
        {"byte", ColumnType::Byte},
        {"integer", ColumnType::Integer},
        {"long", ColumnType::Long},
        {"single", ColumnType::Single},
        {"double", ColumnType::Double},
        {"currency", ColumnType::Currency},
        {"datetime", ColumnType::DateTime},
        {"date", ColumnType::DateTime},
        {"yesno", ColumnType::Boolean},
        {"boolean", ColumnType::Boolean},
        {"autonumber", ColumnType::AutoNumber},
    };
    std::string lower;
    for (char c : vName) {
        if (c != '/' && c != ' ' && c != '-') {
            lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        }
    }
    for (const auto& [name, type] : names) {
        if (lower == name) {
            rType = type;
            return true;
        }
    }
    return false;
}

namespace {

// What the header page holds: the creation date, the password and the database key.
void ParseHeaderFields(const json& vDescription, DatabaseDesc& db) {
    if (const auto it = vDescription.find("created"); it != vDescription.end()) {
        if (!it->is_string() || !ParseDateTime(it->get<std::string>(), db.created)) {
            throw DescriptionError("\"created\" must be a date as \"YYYY-MM-DD HH:MM:SS\"");
        }
    }
    if (const auto it = vDescription.find("password"); it != vDescription.end()) {
        if (!it->is_string()) {
            throw DescriptionError("\"password\" must be text");
        }
        db.password = Utf8ToUtf16(it->get<std::string>());
        if (db.password.size() > kMaxPasswordChars) {
            throw DescriptionError("\"password\" has " + std::to_string(db.password.size()) +
                                   " UTF-16 units; the header holds at most 20");
        }
        if (db.password.find(u'\0') != std::u16string::npos) {
            throw DescriptionError("\"password\" must not hold a NUL character");
        }
    }
    if (const auto it = vDescription.find("encodingKey"); it != vDescription.end()) {
        if (!it->is_number_unsigned() || it->get<std::uint64_t>() == 0 || it->get<std::uint64_t>() > 0xFFFFFFFFu) {
            throw DescriptionError("\"encodingKey\" must be a whole number from 1 to 4294967295");
        }
        db.encodingKey = static_cast<std::uint32_t>(it->get<std::uint64_t>());
    }
}

}  // namespace

DatabaseDesc ParseDescription(const json& vDescription) {
    DatabaseDesc db;
    if (!vDescription.is_object()) {
        throw DescriptionError("the description must be a JSON object with \"tables\" and \"queries\"");
    }
    ParseHeaderFields(vDescription, db);
    std::set<std::u16string> names;
    if (const auto it = vDescription.find("tables"); it != vDescription.end()) {
        if (!it->is_array()) {
            throw DescriptionError("\"tables\" must be a list");
        }
        for (const auto& t : *it) {
            auto table = ParseTable(t);
            if (NameKey(table.name).rfind(u"msys", 0) == 0) {
                throw DescriptionError(Where(table, nullptr, 0) + ": names starting with MSys belong to the engine");
            }
            if (!names.insert(NameKey(table.name)).second) {
                throw DescriptionError(Where(table, nullptr, 0) + ": duplicate table name");
            }
            db.tables.push_back(std::move(table));
        }
    }
    if (const auto it = vDescription.find("queries"); it != vDescription.end()) {
        if (!it->is_array()) {
            throw DescriptionError("\"queries\" must be a list");
        }
        for (const auto& q : *it) {
            auto query = ParseQuery(q);
            if (NameKey(query.name).rfind(u"msys", 0) == 0) {
                throw DescriptionError("query " + Quoted(query.name) +
                                       ": names starting with MSys belong to the engine");
            }
            if (!names.insert(NameKey(query.name)).second) {
                throw DescriptionError("query " + Quoted(query.name) +
                                       ": duplicate name (tables and queries share one namespace)");
            }
            db.queries.push_back(std::move(query));
        }
    }
    ParseObjectsAndLinks(vDescription, names, db);
    return db;
}

DatabaseDesc ParseDescriptionText(const std::string& vJsonText) {
    json j;
    try {
        j = json::parse(vJsonText);
    } catch (const json::parse_error& e) {
        throw DescriptionError(std::string("the description is not valid JSON: ") + e.what());
    }
    return ParseDescription(j);
}

}  // namespace morvane::jetwriter
