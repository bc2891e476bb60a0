#include "JetDescription.h"

#include "text/Text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>

namespace morvane::jetwriter {

using json = nlohmann::ordered_json;

std::u16string Utf8ToUtf16(const std::string& vText) { return Utf8ToText(vText); }

std::string Utf16ToUtf8(const std::u16string& vText) { return TextToUtf8(vText); }

namespace {

// Days from 1899-12-30 to the given civil date (proleptic Gregorian).
long DaysFromCivil(int y, unsigned m, unsigned d)
{
    y -= m <= 2 ? 1 : 0;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long>(doe) - 719468 + 25569; // 1970-01-01 is day 25569
}

std::string Quoted(const std::u16string& vName) { return "\"" + Utf16ToUtf8(vName) + "\""; }

std::string Where(const TableDesc& vTable, const ColumnDesc* vColumn, std::size_t vRow)
{
    std::string s = "table " + Quoted(vTable.name);
    if (vColumn) {
        s += ", column " + Quoted(vColumn->name);
    }
    if (vRow > 0) {
        s += ", row " + std::to_string(vRow);
    }
    return s;
}

// Case-insensitive key for names (the engine compares names without regard to letter case).
std::u16string NameKey(const std::u16string& vName)
{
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

void CheckName(const std::u16string& vName, const std::string& vWhat)
{
    if (vName.empty()) {
        throw DescriptionError(vWhat + ": the name is empty");
    }
    if (vName.size() > 64) {
        throw DescriptionError(vWhat + ": the name is longer than 64 characters");
    }
}

std::u16string TextMember(const json& vObject, const char* vKey, const std::string& vWhere)
{
    const auto it = vObject.find(vKey);
    if (it == vObject.end() || it->is_null()) {
        return {};
    }
    if (!it->is_string()) {
        throw DescriptionError(vWhere + ": \"" + vKey + "\" must be a text");
    }
    return Utf8ToUtf16(it->get<std::string>());
}

std::vector<Property> ParseProperties(const json& vObject, const std::string& vWhere)
{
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
        } else if (value.is_number_integer() && value.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min()
                   && value.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max()) {
            p.value = static_cast<std::int32_t>(value.get<std::int64_t>());
        } else {
            throw DescriptionError(vWhere + ", property \"" + key + "\": a property is a text, a yes/no or a long integer");
        }
        props.push_back(std::move(p));
    }
    return props;
}

std::string TypeList() { return "Text, Memo, Byte, Integer, Long, Single, Double, Currency, DateTime, YesNo, AutoNumber"; }

bool ParseCurrency(const std::string& vText, std::int64_t& rValue)
{
    // [-]digits[.digits up to 4]
    std::size_t i = 0;
    bool neg = false;
    if (i < vText.size() && (vText[i] == '-' || vText[i] == '+')) {
        neg = vText[i] == '-';
        ++i;
    }
    std::int64_t whole = 0;
    std::size_t digits = 0;
    while (i < vText.size() && vText[i] >= '0' && vText[i] <= '9') {
        if (whole > 922337203685476LL) {
            return false;
        }
        whole = whole * 10 + (vText[i++] - '0');
        ++digits;
    }
    std::int64_t frac = 0;
    int fracDigits = 0;
    if (i < vText.size() && vText[i] == '.') {
        ++i;
        while (i < vText.size() && vText[i] >= '0' && vText[i] <= '9') {
            if (fracDigits == 4) {
                return false;
            }
            frac = frac * 10 + (vText[i++] - '0');
            ++fracDigits;
            ++digits;
        }
    }
    if (i != vText.size() || digits == 0) {
        return false;
    }
    for (; fracDigits < 4; ++fracDigits) {
        frac *= 10;
    }
    rValue = whole * 10000 + frac;
    if (neg) {
        rValue = -rValue;
    }
    return true;
}

Cell ParseCell(const json& vValue, const TableDesc& vTable, const ColumnDesc& vColumn, std::size_t vRow)
{
    const auto fail = [&](const std::string& what) -> DescriptionError {
        return DescriptionError(Where(vTable, &vColumn, vRow) + ": " + what);
    };
    if (vValue.is_null()) {
        if (vColumn.type == ColumnType::Boolean) {
            throw fail("a Yes/No value cannot be Null");
        }
        return std::monostate{};
    }
    const auto integer = [&](std::int64_t lo, std::int64_t hi) -> Cell {
        if (!vValue.is_number_integer()) {
            throw fail("expected a whole number");
        }
        if (vValue.is_number_unsigned() && vValue.get<std::uint64_t>() > static_cast<std::uint64_t>(hi)) {
            throw fail("the number " + vValue.dump() + " is out of the column's range");
        }
        const auto v = vValue.get<std::int64_t>();
        if (v < lo || v > hi) {
            throw fail("the number " + vValue.dump() + " is out of the column's range");
        }
        return v;
    };
    switch (vColumn.type) {
    case ColumnType::Boolean:
        if (!vValue.is_boolean()) {
            throw fail("expected true or false");
        }
        return vValue.get<bool>();
    case ColumnType::Byte:
        return integer(0, 255);
    case ColumnType::Integer:
        return integer(-32768, 32767);
    case ColumnType::Long:
    case ColumnType::AutoNumber:
        return integer(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
    case ColumnType::Currency: {
        std::int64_t v = 0;
        const std::string text = vValue.is_string() ? vValue.get<std::string>() : vValue.dump();
        if (!(vValue.is_string() || vValue.is_number()) || !ParseCurrency(text, v)) {
            throw fail("expected an amount with at most 4 decimals, e.g. \"12.50\"");
        }
        return v;
    }
    case ColumnType::Single:
    case ColumnType::Double:
        if (!vValue.is_number()) {
            throw fail("expected a number");
        }
        if (vColumn.type == ColumnType::Single && std::fabs(vValue.get<double>()) > std::numeric_limits<float>::max()) {
            throw fail("the number is out of the column's range");
        }
        return vValue.get<double>();
    case ColumnType::DateTime: {
        double days = 0;
        if (!vValue.is_string() || !ParseDateTime(vValue.get<std::string>(), days)) {
            throw fail("expected a date as \"YYYY-MM-DD\" or \"YYYY-MM-DD HH:MM:SS\"");
        }
        return days;
    }
    case ColumnType::Text:
    case ColumnType::Memo: {
        if (!vValue.is_string()) {
            throw fail("expected a text");
        }
        auto text = Utf8ToUtf16(vValue.get<std::string>());
        if (vColumn.type == ColumnType::Text && static_cast<int>(text.size()) > vColumn.size) {
            throw fail("the text of " + std::to_string(text.size()) + " characters is longer than the column's size "
                       + std::to_string(vColumn.size));
        }
        if (vColumn.type == ColumnType::Memo && text.size() > 1000000) {
            throw fail("the text is longer than 1,000,000 characters");
        }
        return text;
    }
    }
    throw fail("unknown column type");
}

ColumnDesc ParseColumn(const json& vColumn, const TableDesc& vTable)
{
    ColumnDesc col;
    if (!vColumn.is_object()) {
        throw DescriptionError(Where(vTable, nullptr, 0) + ": a column must be an object");
    }
    col.name = TextMember(vColumn, "name", Where(vTable, nullptr, 0));
    CheckName(col.name, Where(vTable, nullptr, 0) + ", a column");
    const auto where = Where(vTable, &col, 0);
    const auto typeIt = vColumn.find("type");
    if (typeIt == vColumn.end() || !typeIt->is_string()) {
        throw DescriptionError(where + ": the column needs a \"type\" (" + TypeList() + ")");
    }
    if (!ColumnTypeFromName(typeIt->get<std::string>(), col.type)) {
        throw DescriptionError(where + ": unknown type \"" + typeIt->get<std::string>() + "\" (known: " + TypeList() + ")");
    }
    if (col.type == ColumnType::Text) {
        col.size = 255;
        if (const auto it = vColumn.find("size"); it != vColumn.end()) {
            if (!it->is_number_integer() || it->get<std::int64_t>() < 1 || it->get<std::int64_t>() > 255) {
                throw DescriptionError(where + ": a Text column's size is 1 to 255 characters");
            }
            col.size = it->get<int>();
        }
    } else if (vColumn.contains("size")) {
        throw DescriptionError(where + ": only Text columns have a size");
    }
    col.properties = ParseProperties(vColumn, where);
    return col;
}

TableDesc ParseTable(const json& vTable)
{
    TableDesc table;
    if (!vTable.is_object()) {
        throw DescriptionError("a table must be an object");
    }
    table.name = TextMember(vTable, "name", "a table");
    CheckName(table.name, "a table");
    const auto where = Where(table, nullptr, 0);
    table.properties = ParseProperties(vTable, where);
    const auto cols = vTable.find("columns");
    if (cols == vTable.end() || !cols->is_array() || cols->empty()) {
        throw DescriptionError(where + ": a table needs at least one column");
    }
    std::set<std::u16string> names;
    for (const auto& c : *cols) {
        auto col = ParseColumn(c, table);
        if (!names.insert(NameKey(col.name)).second) {
            throw DescriptionError(Where(table, &col, 0) + ": duplicate column name");
        }
        table.columns.push_back(std::move(col));
    }
    if (table.columns.size() > 255) {
        throw DescriptionError(where + ": a table has at most 255 columns");
    }
    const auto rows = vTable.find("rows");
    if (rows == vTable.end()) {
        return table;
    }
    if (!rows->is_array()) {
        throw DescriptionError(where + ": \"rows\" must be a list");
    }
    std::size_t rowNo = 0;
    for (const auto& r : *rows) {
        ++rowNo;
        std::vector<Cell> cells(table.columns.size());
        std::vector<bool> given(table.columns.size(), false);
        if (r.is_array()) {
            if (r.size() > table.columns.size()) {
                throw DescriptionError(Where(table, nullptr, rowNo) + ": the row has " + std::to_string(r.size())
                                       + " values for " + std::to_string(table.columns.size()) + " columns");
            }
            for (std::size_t i = 0; i < r.size(); ++i) {
                cells[i] = ParseCell(r[i], table, table.columns[i], rowNo);
                given[i] = true;
            }
        } else if (r.is_object()) {
            for (const auto& [key, value] : r.items()) {
                const auto k = NameKey(Utf8ToUtf16(key));
                const auto it = std::find_if(table.columns.begin(), table.columns.end(),
                                             [&](const ColumnDesc& c) { return NameKey(c.name) == k; });
                if (it == table.columns.end()) {
                    throw DescriptionError(Where(table, nullptr, rowNo) + ": unknown column \"" + key + "\"");
                }
                const auto i = static_cast<std::size_t>(it - table.columns.begin());
                cells[i] = ParseCell(value, table, *it, rowNo);
                given[i] = true;
            }
        } else {
            throw DescriptionError(Where(table, nullptr, rowNo) + ": a row is a list of values or an object");
        }
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (!given[i] && table.columns[i].type == ColumnType::Boolean) {
                cells[i] = false;
            }
        }
        table.rows.push_back(std::move(cells));
    }
    return table;
}

QueryKind ParseQueryKind(const std::string& vName, const std::string& vWhere)
{
    static const std::pair<const char*, QueryKind> kinds[] = {
        {"select", QueryKind::Select},   {"crosstab", QueryKind::Crosstab},
        {"delete", QueryKind::Delete},   {"update", QueryKind::Update},
        {"append", QueryKind::Append},   {"maketable", QueryKind::MakeTable},
        {"datadefinition", QueryKind::DataDefinition}, {"passthrough", QueryKind::PassThrough},
        {"union", QueryKind::Union},
    };
    std::string lower;
    for (char c : vName) {
        if (c != '-' && c != ' ' && c != '_') {
            lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        }
    }
    for (const auto& [name, kind] : kinds) {
        if (lower == name) {
            return kind;
        }
    }
    throw DescriptionError(vWhere + ": unknown query type \"" + vName
                           + "\" (known: Select, Crosstab, Delete, Update, Append, MakeTable, DataDefinition, PassThrough, Union)");
}

// A list member whose items are texts or objects; each object passes through vObject.
template <typename T, typename FromText, typename FromObject>
std::vector<T> ParseList(const json& vQuery, const char* vKey, const std::string& vWhere, FromText vFromText, FromObject vFromObject)
{
    std::vector<T> out;
    const auto it = vQuery.find(vKey);
    if (it == vQuery.end()) {
        return out;
    }
    if (!it->is_array()) {
        throw DescriptionError(vWhere + ": \"" + vKey + "\" must be a list");
    }
    for (const auto& item : *it) {
        if (item.is_string()) {
            out.push_back(vFromText(Utf8ToUtf16(item.get<std::string>())));
        } else if (item.is_object()) {
            out.push_back(vFromObject(item));
        } else {
            throw DescriptionError(vWhere + ": an item of \"" + vKey + "\" is a text or an object");
        }
    }
    return out;
}

QueryDesc ParseQuery(const json& vQuery)
{
    QueryDesc q;
    if (!vQuery.is_object()) {
        throw DescriptionError("a query must be an object");
    }
    q.name = TextMember(vQuery, "name", "a query");
    CheckName(q.name, "a query");
    const auto where = "query " + Quoted(q.name);
    if (const auto it = vQuery.find("type"); it != vQuery.end()) {
        if (!it->is_string()) {
            throw DescriptionError(where + ": \"type\" must be a text");
        }
        q.kind = ParseQueryKind(it->get<std::string>(), where);
    }
    const auto flag = [&](const char* key, int bit) {
        if (const auto it = vQuery.find(key); it != vQuery.end()) {
            if (!it->is_boolean()) {
                throw DescriptionError(where + ": \"" + key + "\" must be true or false");
            }
            if (it->get<bool>()) {
                q.flags |= bit;
            }
        }
    };
    flag("allFields", 0x01);
    flag("distinct", 0x02);
    flag("distinctRow", 0x08);
    if (const auto it = vQuery.find("top"); it != vQuery.end()) {
        if (!it->is_number_integer() || it->get<std::int64_t>() < 1) {
            throw DescriptionError(where + ": \"top\" must be a positive whole number");
        }
        q.flags |= 0x10;
        q.top = Utf8ToUtf16(std::to_string(it->get<std::int64_t>()));
    }
    q.target = TextMember(vQuery, "into", where);
    q.properties = ParseProperties(vQuery, where);
    q.where = TextMember(vQuery, "where", where);
    q.having = TextMember(vQuery, "having", where);

    q.parameters = ParseList<QueryParameter>(
        vQuery, "parameters", where, [](std::u16string n) { return QueryParameter{std::move(n), 10}; },
        [&](const json& o) {
            QueryParameter p{TextMember(o, "name", where), 10};
            CheckName(p.name, where + ", a parameter");
            if (const auto t = o.find("type"); t != o.end()) {
                ColumnType type{};
                if (!t->is_string() || !ColumnTypeFromName(t->get<std::string>(), type)) {
                    throw DescriptionError(where + ", parameter " + Quoted(p.name) + ": unknown type " + t->dump()
                                           + " (known: " + TypeList() + ")");
                }
                p.type = DataTypeCode(type);
            }
            return p;
        });
    q.inputs = ParseList<QueryInput>(
        vQuery, "from", where, [](std::u16string n) { return QueryInput{std::move(n), {}, {}}; },
        [&](const json& o) {
            return QueryInput{TextMember(o, "name", where), TextMember(o, "alias", where), TextMember(o, "select", where)};
        });
    q.columns = ParseList<QueryColumn>(
        vQuery, "columns", where, [](std::u16string e) { return QueryColumn{std::move(e), {}, {}, 0}; },
        [&](const json& o) {
            QueryColumn c{TextMember(o, "expr", where), TextMember(o, "alias", where), TextMember(o, "target", where), 0};
            if (const auto f = o.find("flag"); f != o.end()) {
                if (!f->is_number_integer()) {
                    throw DescriptionError(where + ": a column's \"flag\" is a whole number");
                }
                c.flag = f->get<int>();
            }
            return c;
        });
    q.joins = ParseList<QueryJoin>(
        vQuery, "joins", where,
        [&](std::u16string) -> QueryJoin { throw DescriptionError(where + ": a join is an object {left, right, on, type}"); },
        [&](const json& o) {
            QueryJoin j{TextMember(o, "left", where), TextMember(o, "right", where), TextMember(o, "on", where), 1};
            if (const auto t = o.find("type"); t != o.end()) {
                const std::string s = t->is_string() ? t->get<std::string>() : "";
                if (s == "inner") {
                    j.type = 1;
                } else if (s == "left") {
                    j.type = 2;
                } else if (s == "right") {
                    j.type = 3;
                } else {
                    throw DescriptionError(where + ": a join's type is \"inner\", \"left\" or \"right\"");
                }
            }
            return j;
        });
    q.groupBy = ParseList<std::u16string>(
        vQuery, "groupBy", where, [](std::u16string e) { return e; },
        [&](const json&) -> std::u16string { throw DescriptionError(where + ": a groupBy item is a text"); });
    q.orderBy = ParseList<QueryOrder>(
        vQuery, "orderBy", where, [](std::u16string e) { return QueryOrder{std::move(e), false}; },
        [&](const json& o) {
            QueryOrder ord{TextMember(o, "expr", where), false};
            if (const auto d = o.find("desc"); d != o.end()) {
                if (!d->is_boolean()) {
                    throw DescriptionError(where + ": an order's \"desc\" is true or false");
                }
                ord.descending = d->get<bool>();
            }
            return ord;
        });
    return q;
}

} // namespace

bool ParseDateTime(const std::string& vText, double& rDays)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char tail = 0;
    const int n = std::sscanf(vText.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail);
    if (!(n == 3 || n == 6) || (n == 3 && vText.size() != 10)) {
        return false;
    }
    static const int mdays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 100 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > mdays[mo - 1] || h > 23 || mi > 59 || s > 59 || h < 0
        || mi < 0 || s < 0) {
        return false;
    }
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (mo == 2 && d == 29 && !leap) {
        return false;
    }
    const double day = static_cast<double>(DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)));
    const double frac = (h * 3600 + mi * 60 + s) / 86400.0;
    // Before 1899-12-30 the engine stores the day negative and the time as a positive fraction.
    rDays = day >= 0 ? day + frac : day - frac;
    return true;
}

int ColumnTypeCode(ColumnType vType)
{
    switch (vType) {
    case ColumnType::Boolean: return 0x01;
    case ColumnType::Byte: return 0x02;
    case ColumnType::Integer: return 0x03;
    case ColumnType::Long:
    case ColumnType::AutoNumber: return 0x04;
    case ColumnType::Currency: return 0x05;
    case ColumnType::Single: return 0x06;
    case ColumnType::Double: return 0x07;
    case ColumnType::DateTime: return 0x08;
    case ColumnType::Text: return 0x0A;
    case ColumnType::Memo: return 0x0C;
    }
    return 0;
}

int DataTypeCode(ColumnType vType) { return ColumnTypeCode(vType); }

bool ColumnTypeFromName(const std::string& vName, ColumnType& rType)
{
    static const std::pair<const char*, ColumnType> names[] = {
        {"text", ColumnType::Text},         {"memo", ColumnType::Memo},         {"byte", ColumnType::Byte},
        {"integer", ColumnType::Integer},   {"long", ColumnType::Long},         {"single", ColumnType::Single},
        {"double", ColumnType::Double},     {"currency", ColumnType::Currency}, {"datetime", ColumnType::DateTime},
        {"date", ColumnType::DateTime},     {"yesno", ColumnType::Boolean},     {"boolean", ColumnType::Boolean},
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

DatabaseDesc ParseDescription(const json& vDescription)
{
    DatabaseDesc db;
    if (!vDescription.is_object()) {
        throw DescriptionError("the description must be a JSON object with \"tables\" and \"queries\"");
    }
    if (const auto it = vDescription.find("created"); it != vDescription.end()) {
        if (!it->is_string() || !ParseDateTime(it->get<std::string>(), db.created)) {
            throw DescriptionError("\"created\" must be a date as \"YYYY-MM-DD HH:MM:SS\"");
        }
    }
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
                throw DescriptionError("query " + Quoted(query.name) + ": names starting with MSys belong to the engine");
            }
            if (!names.insert(NameKey(query.name)).second) {
                throw DescriptionError("query " + Quoted(query.name) + ": duplicate name (tables and queries share one namespace)");
            }
            db.queries.push_back(std::move(query));
        }
    }
    return db;
}

DatabaseDesc ParseDescriptionText(const std::string& vJsonText)
{
    json j;
    try {
        j = json::parse(vJsonText);
    } catch (const json::parse_error& e) {
        throw DescriptionError(std::string("the description is not valid JSON: ") + e.what());
    }
    return ParseDescription(j);
}

} // namespace morvane::jetwriter
