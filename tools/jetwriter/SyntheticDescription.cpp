/*
 * Generates a database description by formula, with no random input, so the same count gives the
 * same tables, rows and queries each time. Tables are built first, each with its columns and then
 * its rows, whose values depend on the column type and the row and column numbers. The queries
 * come second because each one reads the names of the table with its own number.
 */
#include "SyntheticDescription.h"

#include <cstdio>
#include <string>

namespace morvane::jetwriter {

namespace {

std::u16string U(const std::string& s) { return Utf8ToUtf16(s); }

std::string Num(int n, int width) {
    char buf[16];
    // The width is a minimum: Num(7, 4) gives 0007, while Num(12345, 4) keeps all five digits.
    std::snprintf(buf, sizeof buf, "%0*d", width, n);
    return buf;
}

constexpr int kColumns = 30;
constexpr int kTypeRecords = 1000;
constexpr int kQueryFields = 15;

// The 28 columns after lngId and strName, cycling through the types.
ColumnDesc OtherColumn(int i) {
    static const struct {
        const char* prefix;
        ColumnType type;
        int size;
    } kinds[] = {
        {"lng", ColumnType::Long, 0},     {"str", ColumnType::Text, 40},    {"dbl", ColumnType::Double, 0},
        {"dtm", ColumnType::DateTime, 0}, {"cur", ColumnType::Currency, 0}, {"bln", ColumnType::Boolean, 0},
        {"int", ColumnType::Integer, 0},  {"mem", ColumnType::Memo, 0},     {"sng", ColumnType::Single, 0},
        {"byt", ColumnType::Byte, 0},
    };
    // The index is taken modulo the ten kinds, so column 2 is dblField02 and column 10 starts the
    // cycle again as lngField10.
    const auto& k = kinds[static_cast<std::size_t>(i) % std::size(kinds)];
    ColumnDesc c;
    c.name = U(std::string(k.prefix) + "Field" + Num(i, 2));
    c.type = k.type;
    c.size = k.size;
    // Columns 7, 14, 21 and 28 get a description.
    if (i % 7 == 0) {
        c.properties.push_back({u"Description", U("Synthetic field " + Num(i, 2))});
    }
    return c;
}

Cell OtherValue(const ColumnDesc& c, int row, int col) {
    // About a fifth of the cells are left blank, for example row 1 in column 4. A Boolean gets
    // false instead, since the row format has no separate null for it.
    if ((row + col) % 5 == 0) {
        return c.type == ColumnType::Boolean ? Cell{false} : Cell{std::monostate{}};
    }
    switch (c.type) {
    case ColumnType::Long: return std::int64_t{row * 31 + col};
    case ColumnType::Text: return U("Text " + Num(row, 4) + "/" + Num(col, 2));
    case ColumnType::Double: return row * 1.25 + col;
    // The value counts days, so col / 24.0 adds col hours: column 3 falls at 03:00.
    case ColumnType::DateTime: return 43831.0 + row + col / 24.0;
    // Currency is an integer in ten-thousandths: row 2, column 4 is 204.0000, stored as 2040000.
    case ColumnType::Currency: return std::int64_t{(row * 100 + col) * 10000LL};
    case ColumnType::Boolean: return (row % 2) == 0;
    case ColumnType::Integer: return std::int64_t{(row * 7 + col) % 30000};
    case ColumnType::Memo: return U("Memo of record " + Num(row, 4));
    case ColumnType::Single: return row * 0.5;
    // The remainder keeps the value in one byte: row 1000, column 9 gives 1009 % 256 = 241.
    case ColumnType::Byte: return std::int64_t{(row + col) % 256};
    default: return std::monostate{};
    }
}

}  // namespace

DatabaseDesc SyntheticDescription(int vTables) {
    DatabaseDesc db;
    db.tables.reserve(static_cast<std::size_t>(vTables));
    for (int t = 1; t <= vTables; ++t) {
        TableDesc table;
        // This test wins over the one for every third table, so table 12 is a type table. Four
        // tables give three with 3 records and one with 1000.
        const bool typeTable = t % 4 == 0;
        table.name = U((typeTable ? "tblSynthType" : "tblSynth") + Num(t, 4));
        if (typeTable) {
            table.properties.push_back({u"Description", u"TypeTable of synthetic values"});
        } else if (t % 3 == 0) {
            table.properties.push_back({u"Description", U("Synthetic table " + Num(t, 4))});
        }
        ColumnDesc id{u"lngId", ColumnType::AutoNumber, 0, {}};
        ColumnDesc name{u"strName", ColumnType::Text, 50, {}};
        if (typeTable) {
            id.properties.push_back({u"Description", u"TYPEID"});
            name.properties.push_back({u"Description", u"TYPENAME"});
        }
        table.columns.push_back(id);
        table.columns.push_back(name);
        for (int c = 2; c < kColumns; ++c) {
            table.columns.push_back(OtherColumn(c));
        }
        const int records = typeTable ? kTypeRecords : 3;
        table.rows.reserve(static_cast<std::size_t>(records));
        for (int r = 1; r <= records; ++r) {
            std::vector<Cell> row;
            row.reserve(kColumns);
            // The null lets WriteRows assign the number, which counts up from 1 and so equals r.
            row.emplace_back(std::monostate{});  // AutoNumber
            row.emplace_back(U("Value" + Num(r, 4)));
            for (int c = 2; c < kColumns; ++c) {
                // OtherValue picks by the type of the column at the same index, so cells and
                // columns stay in step.
                row.push_back(OtherValue(table.columns[static_cast<std::size_t>(c)], r, c));
            }
            table.rows.push_back(std::move(row));
        }
        db.tables.push_back(std::move(table));
    }
    for (int q = 1; q <= vTables; ++q) {
        const auto& table = db.tables[static_cast<std::size_t>(q - 1)];
        QueryDesc query;
        query.name = U("qrySynth" + Num(q, 4));
        const auto tableName = Utf16ToUtf8(table.name);
        query.inputs.push_back({table.name, {}, {}});
        // Only the first 15 of the 30 columns are selected; those at 4, 9 and 14 also get an
        // alias.
        for (int f = 0; f < kQueryFields; ++f) {
            const auto col = Utf16ToUtf8(table.columns[static_cast<std::size_t>(f)].name);
            QueryColumn c{U(tableName + "." + col), {}, {}, 0};
            if (f % 5 == 4) {
                c.alias = U("Alias" + Num(f, 2));
            }
            query.columns.push_back(c);
        }
        query.parameters.push_back({u"pMinId", 4});
        query.parameters.push_back({u"pName", 10});
        // The bracketed names must match the parameters declared just above.
        query.where = U("(" + tableName + ".lngId>=[pMinId]) AND (" + tableName + ".strName Like [pName])");
        query.orderBy.push_back({U(tableName + ".strName"), false});
        db.queries.push_back(std::move(query));
    }
    return db;
}

}  // namespace morvane::jetwriter
