/*
 * Answers by name what the tables and saved queries of one database offer to each other: their
 * fields, the place of their records and the headings of a pivot column. Names go through a
 * case-folded index into the catalog, links through JetLinks, and a query's fields through
 * ShapeOf, which gets this object and the set of queries under way. The connection must have been
 * opened before the first lookup, as the index is built from its catalog and then kept.
 */
#include "jet/engine/JetObjects.h"

#include "jet/engine/JetQueryDefs.h"
#include "jet/engine/JetRecordset.h"
#include "jet/format/JetCatalog.h"
#include "text/Err.h"

namespace morvane::jetsource {

using namespace jetwire;

namespace {

namespace objtype = jetformat::objtype;

bool IsQueryInputType(std::int32_t type) {
    return type == objtype::kTable || type == objtype::kLinkedOdbc || type == objtype::kQuery ||
           type == objtype::kLinked;
}

}  // namespace

JetObjects::JetObjects(std::shared_ptr<Connection> conn)
    : mConn(std::move(conn)), mLinks(mConn->Path(), mConn->Options()) {}

void JetObjects::Warn(const Text& msg) {
    // A text counts as warned even when no notes are set, so SetNotes belongs before the reads
    // whose warnings matter.
    if (!mWarned.insert(msg).second) return;
    if (mNotes) mNotes->Warning(u"JetSchemaEngine.Read", msg);
}

const CatalogEntry* JetObjects::Input(const Text& name) {
    if (mByFoldedName.empty()) {
        // The first entry of each name among the tables and queries, in catalog order.
        const auto& catalog = mConn->Catalog();
        // emplace leaves an existing key alone, which is what lets the first entry of a name win.
        for (std::size_t i = 0; i < catalog.size(); ++i)
            if (IsQueryInputType(catalog[i].Type)) mByFoldedName.emplace(CaseFold(Utf8ToText(catalog[i].Name)), i);
    }
    const auto found = mByFoldedName.find(CaseFold(name));
    return found == mByFoldedName.end() ? nullptr : &mConn->Catalog()[found->second];
}

std::optional<TableSource> JetObjects::SourceOf(const CatalogEntry& entry) {
    if (entry.Type == objtype::kTable) return TableSource{mConn, entry.Name};
    if (auto known = mSources.find(entry.Name); known != mSources.end()) return known->second;
    std::vector<Text> filesRead;
    LinkOutcome link = mLinks.Follow(entry, filesRead);
    for (const Text& path : filesRead)
        if (mNotes) mNotes->FileRead(path, u"linked tables");
    if (!link.Doubt.empty()) Warn(u"Table " + Utf8ToText(entry.Name) + u": " + link.Doubt);
    // An empty result is kept as well, so a link that could not be followed is not tried again for
    // each query that reads it.
    mSources.emplace(entry.Name, link.Source);
    return link.Source;
}

std::optional<std::vector<Text>> JetObjects::FieldsOf(const Text& name, std::set<Text>& visiting, Text& why,
                                                      bool& doubtful) {
    const CatalogEntry* e = Input(name);
    if (!e) {
        why = u"no table or query of the database has that name";
        return std::nullopt;
    }
    if (e->Type == objtype::kQuery) {
        const Text key = CaseFold(name);
        // If A reads B and B reads A, the second request for A finds its key here and stops the
        // recursion. The key is erased once the shape is done, so a query used twice side by side
        // is not taken for a cycle.
        if (visiting.count(key)) {
            why = u"it reads this query again";
            return std::nullopt;
        }
        visiting.insert(key);
        QueryShape shape = ShapeOf(*this, *e, visiting);
        visiting.erase(key);
        // Only this branch writes doubtful; for tables the caller's value stands, so it must be
        // set beforehand.
        doubtful = !shape.UnknownInputs.empty() || !shape.Doubts.empty() || !shape.DoubtfulInputs.empty();
        return shape.Fields;
    }
    const std::optional<TableSource> source = SourceOf(*e);
    if (!source) {
        why = u"a linked table whose fields could not be read";
        return std::nullopt;
    }
    // A table of the main file has its bare name as key, one of a linked file has path and '|' in
    // front, so two tables called Orders stay apart.
    const std::string key = (source->Conn == mConn ? "" : TextToUtf8(source->Conn->Path()) + "|") + source->Table;
    auto known = mColumnNames.find(key);
    if (known == mColumnNames.end()) {
        std::vector<Text> names;
        for (const auto& c : source->Conn->Table(source->Table)->Columns) names.push_back(c.Name);
        known = mColumnNames.emplace(key, std::move(names)).first;
    }
    return known->second;
}

std::optional<std::vector<Text>> JetObjects::PivotHeadings(const Text& input, const Text& column, bool descending) {
    const CatalogEntry* e = Input(input);
    if (!e || e->Type == objtype::kQuery) return std::nullopt;
    const std::optional<TableSource> source = SourceOf(*e);
    if (!source) return std::nullopt;
    std::size_t at = 0;
    bool found = false;
    const ColumnChoice choose = [&](const RecordColumnList& columns, std::vector<bool>& wanted) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            // Only the first column of that name is wanted, and its index is kept for ColumnValue
            // below. The found flag is read right after the recordset is built, so the choice must
            // have been made by then.
            wanted[i] = !found && CompareNoCase(columns[i].Name, column) == 0;
            if (wanted[i]) {
                at = i;
                found = true;
            }
        }
    };
    PivotValues values;
    try {
        JetRecordset records(source->Conn, source->Table, Utf8ToText(source->Table), &choose);
        if (!found) return std::nullopt;
        for (; !records.IsEOF(); records.MoveNext()) values.Add(records.ColumnValue(at));
    } catch (const VbError&) {
        return std::nullopt;  // the query says that its headings could not be read
    }
    return values.Headings(descending);
}

void JetObjects::Close() {
    mLinks.Close();
    mConn->Close();
}

}  // namespace morvane::jetsource
