#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "jet/format/DatabaseHeader.h"

// The in-memory form of a database description: what morvane-mkdb reads from JSON and the
// writer turns into a Jet 4 file. Values are already checked and converted to their column's
// storage type when a description is parsed.
namespace morvane::jetwriter {

enum class ColumnType { Boolean, Byte, Integer, Long, Currency, Single, Double, DateTime, Text, Memo, AutoNumber };

// A stored property value: text, a yes/no or a long integer.
using PropertyValue = std::variant<std::u16string, bool, std::int32_t>;

struct Property {
    std::u16string name;
    PropertyValue value;
};

// One cell of a row. Integers (Byte…Long, AutoNumber) and Currency (in 1/10000) are int64,
// Single, Double and Date/Time (days since 1899-12-30) are double, Text and Memo are UTF-16.
using Cell = std::variant<std::monostate, bool, std::int64_t, double, std::u16string>;

struct ColumnDesc {
    std::u16string name;
    ColumnType type = ColumnType::Text;
    int size = 0;  // characters, Text only
    std::vector<Property> properties;
};

struct TableDesc {
    std::u16string name;
    std::vector<Property> properties;
    std::vector<ColumnDesc> columns;
    std::vector<std::vector<Cell>> rows;  // one cell per column, in column order
};

enum class QueryKind { Select, Crosstab, Delete, Update, Append, MakeTable, DataDefinition, PassThrough, Union };

struct QueryInput {
    std::u16string name;  // table or query; empty for a union part
    std::u16string alias;
    std::u16string expression;  // the SELECT text of a union part
};

struct QueryColumn {
    std::u16string expression;
    std::u16string alias;
    std::u16string name2;  // update target
    int flag = 0;          // crosstab: 1 pivot, 2 row heading
};

struct QueryJoin {
    std::u16string left;
    std::u16string right;
    std::u16string expression;
    int type = 1;  // 1 inner, 2 left, 3 right
};

struct QueryOrder {
    std::u16string expression;
    bool descending = false;
};

struct QueryParameter {
    std::u16string name;
    int type = 10;  // the engine's data type code (DataTypeCode: 10 text, 4 long, 8 date/time…)
};

struct QueryDesc {
    std::u16string name;
    QueryKind kind = QueryKind::Select;
    int flags = 0;          // jetformat::queryflag: all fields, DISTINCT, DISTINCTROW, TOP
    std::u16string top;     // the N of TOP N
    std::u16string target;  // make-table or append target
    std::vector<Property> properties;
    std::vector<QueryParameter> parameters;
    std::vector<QueryInput> inputs;
    std::vector<QueryColumn> columns;
    std::vector<QueryJoin> joins;
    std::u16string where;
    std::vector<std::u16string> groupBy;
    std::u16string having;
    std::vector<QueryOrder> orderBy;
};

inline constexpr std::size_t kMaxPasswordChars = jetformat::header::kPasswordChars;  // UTF-16 units

// A catalog row of another kind than a table or query: a form, report, macro or module (its
// name and type only; nothing of its design is written).
struct ObjectDesc {
    std::u16string name;
    int type = 0;  // MSysObjects.Type (jetformat::objtype): form, report, macro, module
};

// A linked table: a catalog row naming the table in another file (type 6: Database, the stored
// path, and ForeignName) or on an ODBC source (type 4: Connect and ForeignName).
struct LinkDesc {
    std::u16string name;
    std::u16string database;     // the linked Access file's stored path
    std::u16string foreignName;  // the table there
    std::u16string connect;      // the stored Connect text
    bool odbc = false;
};

struct DatabaseDesc {
    double created = 43831.0;       // 2020-01-01 00:00:00, so that equal descriptions give equal files
    std::u16string password;        // the database password; empty: none
    std::uint32_t encodingKey = 0;  // the database key that encodes the pages; 0: pages in the clear
    std::vector<TableDesc> tables;
    std::vector<QueryDesc> queries;
    std::vector<ObjectDesc> objects;
    std::vector<LinkDesc> links;
};

// A description that cannot be written. The message names the table, column and row.
class DescriptionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses and checks a description; throws DescriptionError.
[[nodiscard]] DatabaseDesc ParseDescription(const nlohmann::ordered_json& vDescription);
[[nodiscard]] DatabaseDesc ParseDescriptionText(const std::string& vJsonText);

// Small conversions shared by the parser, the writer and their tests.
[[nodiscard]] std::u16string Utf8ToUtf16(const std::string& vText);
[[nodiscard]] std::string Utf16ToUtf8(const std::u16string& vText);
[[nodiscard]] std::string Quoted(const std::u16string& vName);  // a name in a message, in quotes
[[nodiscard]] bool ParseDateTime(const std::string& vText, double& rDays);
[[nodiscard]] int ColumnTypeCode(ColumnType vType);  // the Jet column type byte
[[nodiscard]] int DataTypeCode(ColumnType vType);    // the engine's data type number (dbText = 10…)
[[nodiscard]] bool ColumnTypeFromName(const std::string& vName, ColumnType& rType);

}  // namespace morvane::jetwriter
