#pragma once
// The pieces of the description parser that its parts share: where a message points, name
// checks, members read with their types checked. Throws DescriptionError.

#include "JetDescription.h"

#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <vector>

namespace morvane::jetwriter::describe {

using json = nlohmann::ordered_json;

// "table "x", column "y", row n" for a message.
[[nodiscard]] std::string Where(const TableDesc& vTable, const ColumnDesc* vColumn, std::size_t vRow);
// Case-insensitive key for names (the engine compares names without regard to letter case).
[[nodiscard]] std::u16string NameKey(const std::u16string& vName);
void CheckName(const std::u16string& vName, const std::string& vWhat);
// The checked name of a table or query object (vWhat: "a table"); the object must be one.
[[nodiscard]] std::u16string ObjectName(const json& vObject, const std::string& vWhat);
// A text member, empty when absent or null.
[[nodiscard]] std::u16string TextMember(const json& vObject, const char* vKey, const std::string& vWhere);
// The "properties" object of a table, column or query.
[[nodiscard]] std::vector<Property> ParseProperties(const json& vObject, const std::string& vWhere);
// The column types by name, for messages.
[[nodiscard]] std::string TypeList();

[[nodiscard]] TableDesc ParseTable(const json& vTable);
[[nodiscard]] QueryDesc ParseQuery(const json& vQuery);
// "objects" and "links" of a description (DescriptionObjects.cpp); vNames holds the keys of the
// tables and queries, which links share.
void ParseObjectsAndLinks(const json& vDescription, std::set<std::u16string>& vNames, DatabaseDesc& rDb);

}  // namespace morvane::jetwriter::describe
