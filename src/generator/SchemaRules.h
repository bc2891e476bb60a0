#pragma once
// Which tables and queries the generator writes, and which tables are type tables. The
// generator itself decides through these functions; other front ends (the schema report of the
// command line) call the same ones.

#include <cstdint>

#include "generator/NameRegistry.h"
#include "generator/SchemaSource.h"
#include "text/Text.h"

namespace morvane {

inline constexpr std::int32_t kPrefixLen = 3;

// True when the first prefixLen characters of name (all of it when shorter), upper-cased, are a
// key of prefixes.
[[nodiscard]] bool HasKnownPrefix(const Text& name, const Dictionary& prefixes, std::int32_t prefixLen = kPrefixLen);
// The built-in prefixes: "tbl" for tables, "qry" for queries, in any letter case.
[[nodiscard]] bool HasTablePrefix(const Text& name);
[[nodiscard]] bool HasQueryPrefix(const Text& name);
// An engine's own object: the name begins with "msys" in any letter case.
[[nodiscard]] bool IsSystemName(const Text& name);

struct TypeTableVerdict {
    bool is = false;                    // description marker, id field and name field
    bool hasDescriptionMarker = false;  // the table's description contains "typetable"
    bool hasIdField = false;            // a field "lngid" or one marked "typeid"
    bool hasNameField = false;          // a field "strtype" or one marked "typename"
};

// Examines a table's description and fields. Never fails: whatever cannot be read counts as no
// match. With fieldsOnlyWhenMarked the fields are not read for a table without the marker.
[[nodiscard]] TypeTableVerdict ExamineTypeTable(ITableDef& table, bool fieldsOnlyWhenMarked = false);

}  // namespace morvane
