/*
 * Turns one saved query into rows of the queries table, each tagged with an attribute number that
 * tells which part of the query it holds. The rows share the query id and go out in a fixed
 * sequence from attribute 0 to the closing 255; optional parts that are empty add no row. The kind
 * is coded in two separate ways, one for the type row and one for the catalog flags.
 */
#include "QueryRows.h"

namespace morvane::jetwriter::jetfile {

namespace {

int QueryTypeCode(QueryKind k) {
    switch (k) {
    case QueryKind::Select: return 1;
    case QueryKind::MakeTable: return 2;
    case QueryKind::Append: return 3;
    case QueryKind::Update: return 4;
    case QueryKind::Delete: return 5;
    case QueryKind::Crosstab: return 6;
    case QueryKind::DataDefinition: return 7;
    case QueryKind::PassThrough: return 8;
    case QueryKind::Union: return 9;
    }
    return 1;
}

}  // namespace

int QueryObjectFlags(QueryKind k) {
    // These values are not the type codes times 16: Delete is 32 here but 5 in QueryTypeCode.
    switch (k) {
    case QueryKind::Select: return 0;
    case QueryKind::Crosstab: return 16;
    case QueryKind::Delete: return 32;
    case QueryKind::Update: return 48;
    case QueryKind::Append: return 64;
    case QueryKind::MakeTable: return 80;
    case QueryKind::DataDefinition: return 96;
    case QueryKind::PassThrough: return 112;
    case QueryKind::Union: return 128;
    }
    return 0;
}

PhysCell TextOrNull(const std::u16string& s) {
    // An empty string becomes null, so the column's bit in the row's null mask stays clear.
    if (s.empty()) {
        return std::monostate{};
    }
    return s;
}

void AddQueryRows(PhysTable& t, std::int32_t id, const QueryDesc& q) {
    const auto add = [&](int attribute, PhysCell name1, PhysCell name2, PhysCell expression, PhysCell flag) {
        // The eight cells are matched to columns by position, so their order must follow the
        // column order of t.
        t.rows.push_back({std::int64_t{id}, std::int64_t{attribute}, std::monostate{}, std::move(name1),
                          std::move(name2), std::move(expression), std::move(flag), std::monostate{}});
    };
    const PhysCell none = std::monostate{};
    add(0, none, none, none, std::int64_t{0});
    add(1, TextOrNull(q.target), none, none, std::int64_t{QueryTypeCode(q.kind)});
    add(3, TextOrNull(q.top), none, none, std::int64_t{q.flags});
    for (const auto& p : q.parameters) {
        add(2, p.name, none, none, std::int64_t{p.type});
    }
    for (const auto& in : q.inputs) {
        add(5, TextOrNull(in.name), TextOrNull(in.alias), TextOrNull(in.expression), none);
    }
    for (const auto& c : q.columns) {
        add(6, TextOrNull(c.alias), TextOrNull(c.name2), TextOrNull(c.expression), std::int64_t{c.flag});
    }
    for (const auto& j : q.joins) {
        add(7, TextOrNull(j.left), TextOrNull(j.right), TextOrNull(j.expression), std::int64_t{j.type});
    }
    if (!q.where.empty()) {
        add(8, none, none, q.where, none);
    }
    for (const auto& g : q.groupBy) {
        add(9, none, none, g, std::int64_t{0});
    }
    if (!q.having.empty()) {
        add(10, none, none, q.having, none);
    }
    for (const auto& o : q.orderBy) {
        add(11, o.descending ? PhysCell{std::u16string(u"D")} : none, none, o.expression, none);
    }
    // A query with one input, two columns and nothing else yields attributes 0, 1, 3, 5, 6, 6,
    // 255.
    add(255, none, none, none, none);
}

}  // namespace morvane::jetwriter::jetfile
