#pragma once
// The objects of one open database as its tables and saved queries see each other: the catalog
// by name (tables, linked tables and queries only: a form, report, macro or module of the same
// name never hides them), where a table's columns lie (its own file, or a link's), the fields of
// a query's inputs, the distinct values of a crosstab's pivot column, and the notes of what is
// in doubt (each warned once) and of the other files read.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "generator/SchemaSource.h"
#include "jet/engine/JetConnection.h"
#include "jet/engine/JetLinks.h"

namespace morvane::jetsource {

class JetObjects {
public:
    explicit JetObjects(std::shared_ptr<Connection> conn);
    JetObjects(const JetObjects&) = delete;
    JetObjects& operator=(const JetObjects&) = delete;

    [[nodiscard]] const std::shared_ptr<Connection>& Main() const { return mConn; }
    void SetNotes(ISchemaNotes* notes) { mNotes = notes; }
    // A warning through the notes, once per text.
    void Warn(const Text& msg);

    // The table, linked table or saved query of that name (any letter case); null when none.
    [[nodiscard]] const jetwire::CatalogEntry* Input(const Text& name);
    // Where a table's columns and records lie; nothing for a link that cannot be followed
    // (warned once, naming the table and the path or source).
    [[nodiscard]] std::optional<TableSource> SourceOf(const jetwire::CatalogEntry& entry);

    // Fields of a table, linked table or saved query by name, for the query shapes; nothing when
    // unknown, with why set ("no table or query has that name", ...). doubtful is set when a
    // saved query's fields are known but in doubt themselves.
    std::optional<std::vector<Text>> FieldsOf(const Text& name, std::set<Text>& visiting, Text& why, bool& doubtful);
    // The column headings a crosstab makes of a table's column: its distinct values in the
    // engine's order; nothing when the input is no table or its column cannot be read.
    std::optional<std::vector<Text>> PivotHeadings(const Text& input, const Text& column, bool descending);

    // Lets the database and every linked file go.
    void Close();

private:
    std::shared_ptr<Connection> mConn;
    JetLinks mLinks;
    ISchemaNotes* mNotes = nullptr;
    std::set<Text> mWarned;
    std::unordered_map<Text, std::size_t> mByFoldedName;              // catalog index by CaseFold(name)
    std::map<std::string, std::optional<TableSource>> mSources;       // links followed, by entry name
    std::unordered_map<std::string, std::vector<Text>> mColumnNames;  // of the tables queries read
};

}  // namespace morvane::jetsource
