#include "DescriptionParsing.h"

#include "jet/format/JetCatalog.h"

#include <cctype>
#include <set>
#include <utility>

namespace morvane::jetwriter::describe {

namespace {

namespace queryflag = jetformat::queryflag;

QueryKind ParseQueryKind(const std::string& vName, const std::string& vWhere) {
    static const std::pair<const char*, QueryKind> kinds[] = {
        {"select", QueryKind::Select},
        {"crosstab", QueryKind::Crosstab},
        {"delete", QueryKind::Delete},
        {"update", QueryKind::Update},
        {"append", QueryKind::Append},
        {"maketable", QueryKind::MakeTable},
        {"datadefinition", QueryKind::DataDefinition},
        {"passthrough", QueryKind::PassThrough},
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
    throw DescriptionError(
        vWhere + ": unknown query type \"" + vName +
        "\" (known: Select, Crosstab, Delete, Update, Append, MakeTable, DataDefinition, PassThrough, Union)");
}

// A list member whose items are texts or objects; each object passes through vObject.
template <typename T, typename FromText, typename FromObject>
std::vector<T> ParseList(const json& vQuery, const char* vKey, const std::string& vWhere, FromText vFromText,
                         FromObject vFromObject) {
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

// The query's type, its flags and TOP N.
void ParseQueryHead(const json& vQuery, const std::string& vWhere, QueryDesc& q) {
    if (const auto it = vQuery.find("type"); it != vQuery.end()) {
        if (!it->is_string()) {
            throw DescriptionError(vWhere + ": \"type\" must be a text");
        }
        q.kind = ParseQueryKind(it->get<std::string>(), vWhere);
    }
    const auto flag = [&](const char* key, int bit) {
        if (const auto it = vQuery.find(key); it != vQuery.end()) {
            if (!it->is_boolean()) {
                throw DescriptionError(vWhere + ": \"" + key + "\" must be true or false");
            }
            if (it->get<bool>()) {
                q.flags |= bit;
            }
        }
    };
    flag("allFields", queryflag::kAllFields);
    flag("distinct", queryflag::kDistinct);
    flag("distinctRow", queryflag::kDistinctRow);
    if (const auto it = vQuery.find("top"); it != vQuery.end()) {
        if (!it->is_number_integer() || it->get<std::int64_t>() < 1) {
            throw DescriptionError(vWhere + ": \"top\" must be a positive whole number");
        }
        q.flags |= queryflag::kTop;
        q.top = Utf8ToUtf16(std::to_string(it->get<std::int64_t>()));
    }
}

std::vector<QueryParameter> ParseParameters(const json& vQuery, const std::string& where) {
    const int text = DataTypeCode(ColumnType::Text);
    return ParseList<QueryParameter>(
        vQuery, "parameters", where,
        [&](std::u16string n) {
            return QueryParameter{std::move(n), text};
        },
        [&](const json& o) {
            QueryParameter p{TextMember(o, "name", where), text};
            CheckName(p.name, where + ", a parameter");
            if (const auto t = o.find("type"); t != o.end()) {
                ColumnType type{};
                if (!t->is_string() || !ColumnTypeFromName(t->get<std::string>(), type)) {
                    throw DescriptionError(where + ", parameter " + Quoted(p.name) + ": unknown type " + t->dump() +
                                           " (known: " + TypeList() + ")");
                }
                p.type = DataTypeCode(type);
            }
            return p;
        });
}

std::vector<QueryColumn> ParseColumns(const json& vQuery, const std::string& where) {
    return ParseList<QueryColumn>(
        vQuery, "columns", where,
        [](std::u16string e) {
            return QueryColumn{std::move(e), {}, {}, 0};
        },
        [&](const json& o) {
            QueryColumn c{TextMember(o, "expr", where), TextMember(o, "alias", where), TextMember(o, "target", where),
                          0};
            if (const auto f = o.find("flag"); f != o.end()) {
                if (!f->is_number_integer()) {
                    throw DescriptionError(where + ": a column's \"flag\" is a whole number");
                }
                c.flag = f->get<int>();
            }
            return c;
        });
}

std::vector<QueryJoin> ParseJoins(const json& vQuery, const std::string& where) {
    return ParseList<QueryJoin>(
        vQuery, "joins", where,
        [&](std::u16string) -> QueryJoin {
            throw DescriptionError(where + ": a join is an object {left, right, on, type}");
        },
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
}

std::vector<QueryOrder> ParseOrderBy(const json& vQuery, const std::string& where) {
    return ParseList<QueryOrder>(
        vQuery, "orderBy", where,
        [](std::u16string e) {
            return QueryOrder{std::move(e), false};
        },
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
}

}  // namespace

QueryDesc ParseQuery(const json& vQuery) {
    QueryDesc q;
    q.name = ObjectName(vQuery, "a query");
    const auto where = "query " + Quoted(q.name);
    ParseQueryHead(vQuery, where, q);
    q.target = TextMember(vQuery, "into", where);
    q.properties = ParseProperties(vQuery, where);
    q.where = TextMember(vQuery, "where", where);
    q.having = TextMember(vQuery, "having", where);
    q.parameters = ParseParameters(vQuery, where);
    q.inputs = ParseList<QueryInput>(
        vQuery, "from", where,
        [](std::u16string n) {
            return QueryInput{std::move(n), {}, {}};
        },
        [&](const json& o) {
            return QueryInput{TextMember(o, "name", where), TextMember(o, "alias", where),
                              TextMember(o, "select", where)};
        });
    q.columns = ParseColumns(vQuery, where);
    q.joins = ParseJoins(vQuery, where);
    q.groupBy = ParseList<std::u16string>(
        vQuery, "groupBy", where, [](std::u16string e) { return e; },
        [&](const json&) -> std::u16string { throw DescriptionError(where + ": a groupBy item is a text"); });
    q.orderBy = ParseOrderBy(vQuery, where);
    return q;
}

}  // namespace morvane::jetwriter::describe
