#pragma once
// The catalog: MSysObjects, whose definition lies on page 2, one row per object, and the rows of
// the saved queries in MSysQueries. Their columns, object types and flags, and the attributes of
// a query's rows. Pure data.

#include <cstdint>
#include <string_view>

namespace morvane::jetformat {

inline constexpr std::uint32_t kCatalogPage = 2;        // MSysObjects' table definition
inline constexpr std::uint32_t kPageOfId = 0x00FFFFFF;  // the definition's page in an object Id
inline constexpr std::string_view kCatalogTable = "MSysObjects";
inline constexpr std::string_view kQueriesTable = "MSysQueries";

// The columns of MSysObjects the reading and the writer use, in the order the writer lays
// them down.
namespace catalogcol {
inline constexpr std::string_view kId = "Id";
inline constexpr std::string_view kParentId = "ParentId";
inline constexpr std::string_view kName = "Name";
inline constexpr std::string_view kType = "Type";
inline constexpr std::string_view kDateCreate = "DateCreate";
inline constexpr std::string_view kDateUpdate = "DateUpdate";
inline constexpr std::string_view kFlags = "Flags";
inline constexpr std::string_view kForeignName = "ForeignName";
inline constexpr std::string_view kDatabase = "Database";
inline constexpr std::string_view kConnect = "Connect";
inline constexpr std::string_view kLvProp = "LvProp";
}  // namespace catalogcol

// The columns of MSysQueries.
namespace querycol {
inline constexpr std::string_view kObjectId = "ObjectId";
inline constexpr std::string_view kAttribute = "Attribute";
inline constexpr std::string_view kOrder = "Order";
inline constexpr std::string_view kName1 = "Name1";
inline constexpr std::string_view kName2 = "Name2";
inline constexpr std::string_view kExpression = "Expression";
inline constexpr std::string_view kFlag = "Flag";
inline constexpr std::string_view kLvExtra = "LvExtra";
}  // namespace querycol

// MSysObjects.Type.
namespace objtype {
inline constexpr std::int32_t kTable = 1;
inline constexpr std::int32_t kLinkedOdbc = 4;
inline constexpr std::int32_t kQuery = 5;
inline constexpr std::int32_t kLinked = 6;
inline constexpr std::int32_t kForm = -32768;
inline constexpr std::int32_t kMacro = -32766;
inline constexpr std::int32_t kReport = -32764;
inline constexpr std::int32_t kModule = -32761;
}  // namespace objtype

// MSysObjects.Flags.
namespace objflag {
inline constexpr std::uint32_t kSystem = 0x80000000u;
inline constexpr std::uint32_t kSystemObject = 0x00000002u;
inline constexpr std::uint32_t kHidden = 0x00000008u;
// A query's type, in the bits of kQueryTypeMask.
inline constexpr std::uint32_t kQueryTypeMask = 0xF0;
inline constexpr std::uint32_t kSelect = 0;
inline constexpr std::uint32_t kCrosstab = 16;
inline constexpr std::uint32_t kDelete = 32;
inline constexpr std::uint32_t kUpdate = 48;
inline constexpr std::uint32_t kAppend = 64;
inline constexpr std::uint32_t kMakeTable = 80;
inline constexpr std::uint32_t kDataDefinition = 96;
inline constexpr std::uint32_t kPassThrough = 112;
inline constexpr std::uint32_t kUnion = 128;
}  // namespace objflag

// The ParentId of the tables, queries and links (the Tables container).
inline constexpr std::int32_t kTablesParentId = 0x0F000001;
// The Ids the engine gives objects that own no pages (queries, forms, ...) start here.
inline constexpr std::uint32_t kFirstPagelessId = 0x80000008u;

// MSysQueries.Attribute: what a row of a query says.
namespace queryattr {
inline constexpr std::int32_t kStart = 0;
inline constexpr std::int32_t kType = 1;  // Flag: the query type code (querytype), Name1: a target
inline constexpr std::int32_t kParameter = 2;
inline constexpr std::int32_t kFlags = 3;  // Flag: queryflag bits, Name1: the N of TOP N
inline constexpr std::int32_t kInput = 5;
inline constexpr std::int32_t kColumn = 6;
inline constexpr std::int32_t kJoin = 7;
inline constexpr std::int32_t kWhere = 8;
inline constexpr std::int32_t kGroupBy = 9;
inline constexpr std::int32_t kHaving = 10;
inline constexpr std::int32_t kOrderBy = 11;
inline constexpr std::int32_t kEnd = 255;
}  // namespace queryattr

// The query type code of a kType row.
namespace querytype {
inline constexpr std::int32_t kSelect = 1;
inline constexpr std::int32_t kMakeTable = 2;
inline constexpr std::int32_t kAppend = 3;
inline constexpr std::int32_t kUpdate = 4;
inline constexpr std::int32_t kDelete = 5;
inline constexpr std::int32_t kCrosstab = 6;
inline constexpr std::int32_t kDataDefinition = 7;
inline constexpr std::int32_t kPassThrough = 8;
inline constexpr std::int32_t kUnion = 9;
}  // namespace querytype

// The Flag bits of a kFlags row, and of a kColumn row of a crosstab.
namespace queryflag {
inline constexpr std::int32_t kAllFields = 0x01;
inline constexpr std::int32_t kDistinct = 0x02;
inline constexpr std::int32_t kDistinctRow = 0x08;
inline constexpr std::int32_t kTop = 0x10;
inline constexpr std::int32_t kPivot = 0x01;       // a crosstab's column: the pivot
inline constexpr std::int32_t kRowHeading = 0x02;  // a crosstab's column: a row heading
}  // namespace queryflag

}  // namespace morvane::jetformat
