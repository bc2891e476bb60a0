#pragma once
// What the schema source shows the generator, as JSON: every table with its properties and
// fields, whether it qualifies and whether it is a type table (and what it lacks), and every
// query with its fields and parameters, in the order the generator walks them. A read that
// fails is marked where it failed; the walk goes on.

#include <functional>
#include <ostream>
#include <vector>

#include <nlohmann/json.hpp>

#include "generator/SchemaSource.h"
#include "text/Text.h"

namespace morvane {

// What decides qualification in the report, as in the generator: the prefixes (empty: the
// built-in tbl and qry), and whether system objects are left out (--user).
struct SchemaReportSettings {
    std::vector<Text> TablePrefixes;
    std::vector<Text> QueryPrefixes;
    bool UserObjectsOnly = false;
};

// Writes the report as indented JSON, one table or query at a time, so that memory stays flat
// on large databases. cancelled is asked after every table and every query; when it says true
// the walk stops there and false is returned (the text written so far is no complete JSON).
// An object that does not qualify says why in "reason": "system" (an engine's own object) or
// "prefix" (its name starts with none of the prefixes); what keeps a table from being a type
// table stays in its "typeTable"."missing". With UserObjectsOnly system objects are left out.
bool WriteSchemaReport(IDatabase& database, const Text& databasePath, std::ostream& out,
                       const std::function<bool()>& cancelled = {}, const SchemaReportSettings& settings = {});

// The entries of one table and one query.
[[nodiscard]] nlohmann::ordered_json SchemaTableJson(ITableDef& table, const SchemaReportSettings& settings = {});
[[nodiscard]] nlohmann::ordered_json SchemaQueryJson(IQueryDef& query, const SchemaReportSettings& settings = {});

// A property or field value as JSON: text as a string, numbers and booleans as themselves,
// currency and dates as their Basic text, Null as null.
[[nodiscard]] nlohmann::ordered_json VariantToJson(const Variant& value);

}  // namespace morvane
