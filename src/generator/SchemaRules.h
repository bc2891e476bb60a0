#pragma once
// Which tables and queries the generator writes, and which tables are type tables. The
// generator itself decides through these functions; other front ends (the schema report of the
// command line) call the same ones.

#include <cstdint>
#include <optional>
#include <vector>

#include "generator/NameRegistry.h"
#include "generator/SchemaSource.h"
#include "text/Text.h"

namespace morvane {

// The length of the built-in prefixes "tbl" and "qry"; the naming rules measure a name's tail
// as if it followed a prefix of this length.
inline constexpr std::int32_t kPrefixLen = 3;
inline constexpr std::u16string_view kBuiltInTablePrefix = u"tbl";
inline constexpr std::u16string_view kBuiltInQueryPrefix = u"qry";

// Prefixes as the generator keeps them: the key upper-cased, the item as given. No prefixes
// given: the built-in one. A prefix given twice (in any letter case) is kept once. The empty
// prefix is one like any other: every name starts with it, and the whole name is the stem.
[[nodiscard]] Dictionary MakePrefixDictionary(const std::vector<Text>& given, TextView builtIn);

// The length of the longest key of prefixes that the name starts with, compared upper-cased;
// nothing when none does. An empty key matches every name, with the length 0.
[[nodiscard]] std::optional<std::size_t> KnownPrefixLength(const Text& name, const Dictionary& prefixes);
[[nodiscard]] bool HasKnownPrefix(const Text& name, const Dictionary& prefixes);
// The same for a list of prefixes as the settings give them (empty: the built-in "tbl" and
// "qry"), for front ends that judge names without a generator.
[[nodiscard]] bool HasTablePrefix(const Text& name, const std::vector<Text>& prefixes = {});
[[nodiscard]] bool HasQueryPrefix(const Text& name, const std::vector<Text>& prefixes = {});
// Contains(LCase(text), lower), without the lower-cased copy.
[[nodiscard]] bool ContainsLower(TextView text, TextView lower);
// An engine's own object: the name begins with "msys" in any letter case.
[[nodiscard]] bool IsSystemName(const Text& name);
// A table the engine keeps for itself: a system name, or an "Attributes" property with a
// system object's bits (0x80000000 or 0x2, as the engine gives its hidden tables of
// multi-valued and attachment fields, "f_..._Data"). A property that cannot be read counts as
// no such bit.
[[nodiscard]] bool IsSystemTable(ITableDef& table, const Text& name);
// The same for a query: a system name, or a query its catalog flags mark as the engine's own.
[[nodiscard]] bool IsSystemQuery(IQueryDef& query, const Text& name);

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
