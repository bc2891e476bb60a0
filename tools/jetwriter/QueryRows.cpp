/*
 * Turns one saved query into a run of rows in a table's memory, framed by a start and an end row.
 * The attribute number tells what a row describes, and the name, expression and flag cells take
 * their meaning from it. Each row carries the query's id, so several queries can share the table.
 * Nothing reaches the file here: WriteRows lays down t.rows later, and only for a table without a
 * source.
 */
#include "QueryRows.h"

#include "jet/format/JetCatalog.h"

namespace morvane::jetwriter::jetfile {

namespace {

namespace queryattr = jetformat::queryattr;

int QueryTypeCode(QueryKind k) {
    namespace querytype = jetformat::querytype;
    switch (k) {
    case QueryKind::Select: return querytype::kSelect;
    case QueryKind::MakeTable: return querytype::kMakeTable;
    case QueryKind::Append: return querytype::kAppend;
    case QueryKind::Update: return querytype::kUpdate;
    case QueryKind::Delete: return querytype::kDelete;
    case QueryKind::Crosstab: return querytype::kCrosstab;
    case QueryKind::DataDefinition: return querytype::kDataDefinition;
    case QueryKind::PassThrough: return querytype::kPassThrough;
    case QueryKind::Union: return querytype::kUnion;
    }
    // Reached only by a value outside the cases above. A new QueryKind needs a case here and in
    // QueryObjectFlags, or it is stored as a select.
    return querytype::kSelect;
}

}  // namespace

int QueryObjectFlags(QueryKind k) {
    namespace objflag = jetformat::objflag;
    switch (k) {
    case QueryKind::Select: return objflag::kSelect;
    case QueryKind::Crosstab: return objflag::kCrosstab;
    case QueryKind::Delete: return objflag::kDelete;
    case QueryKind::Update: return objflag::kUpdate;
    case QueryKind::Append: return objflag::kAppend;
    case QueryKind::MakeTable: return objflag::kMakeTable;
    case QueryKind::DataDefinition: return objflag::kDataDefinition;
    case QueryKind::PassThrough: return objflag::kPassThrough;
    case QueryKind::Union: return objflag::kUnion;
    }
    return objflag::kSelect;
}

// Null and empty text differ in the stored row: null leaves the column's null mask bit clear,
// while an empty string would set it.
PhysCell TextOrNull(const std::u16string& s) {
    if (s.empty()) {
        return std::monostate{};
    }
    return s;
}

void AddQueryRows(PhysTable& t, std::int32_t id, const QueryDesc& q) {
    const auto add = [&](int attribute, PhysCell name1, PhysCell name2, PhysCell expression, PhysCell flag) {
        // BuildRow pairs cells with columns by position, so these eight must keep the order of the
        // table's columns. Numbers have to be int64_t, the alternative PutFixed reads.
        t.rows.push_back({std::int64_t{id}, std::int64_t{attribute}, std::monostate{}, std::move(name1),
                          std::move(name2), std::move(expression), std::move(flag), std::monostate{}});
    };
    const PhysCell none = std::monostate{};
    add(queryattr::kStart, none, none, none, std::int64_t{0});
    add(queryattr::kType, TextOrNull(q.target), none, none, std::int64_t{QueryTypeCode(q.kind)});
    add(queryattr::kFlags, TextOrNull(q.top), none, none, std::int64_t{q.flags});
    for (const auto& p : q.parameters) {
        add(queryattr::kParameter, p.name, none, none, std::int64_t{p.type});
    }
    for (const auto& in : q.inputs) {
        add(queryattr::kInput, TextOrNull(in.name), TextOrNull(in.alias), TextOrNull(in.expression), none);
    }
    for (const auto& c : q.columns) {
        add(queryattr::kColumn, TextOrNull(c.alias), TextOrNull(c.name2), TextOrNull(c.expression),
            std::int64_t{c.flag});
    }
    for (const auto& j : q.joins) {
        add(queryattr::kJoin, TextOrNull(j.left), TextOrNull(j.right), TextOrNull(j.expression), std::int64_t{j.type});
    }
    // An empty condition gives no row at all, unlike the type and flags rows, which are written
    // even when their name is null.
    if (!q.where.empty()) {
        add(queryattr::kWhere, none, none, q.where, none);
    }
    for (const auto& g : q.groupBy) {
        add(queryattr::kGroupBy, none, none, g, std::int64_t{0});
    }
    if (!q.having.empty()) {
        add(queryattr::kHaving, none, none, q.having, none);
    }
    for (const auto& o : q.orderBy) {
        // Descending order is marked by D in the first name; ascending leaves it null.
        add(queryattr::kOrderBy, o.descending ? PhysCell{std::u16string(u"D")} : none, none, o.expression, none);
    }
    add(queryattr::kEnd, none, none, none, none);
}

}  // namespace morvane::jetwriter::jetfile
