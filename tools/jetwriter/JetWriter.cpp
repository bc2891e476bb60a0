#include "JetWriter.h"

#include "HeaderPage.h"
#include "PhysTable.h"
#include "PropertyBlob.h"
#include "QueryRows.h"
#include "TableDefinition.h"
#include "UsageMaps.h"

#include "jet/format/JetCatalog.h"
#include "jet/format/JetColumnTypes.h"

#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unistd.h>

namespace morvane::jetwriter {

namespace {

using namespace jetfile;
namespace jettype = jetformat::jettype;
namespace objtype = jetformat::objtype;
namespace catalogcol = jetformat::catalogcol;
namespace querycol = jetformat::querycol;

constexpr std::uint32_t kSystemFlags = jetformat::objflag::kSystem | jetformat::objflag::kSystemObject;

std::u16string Name(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

PhysTable UserTable(const TableDesc& d) {
    PhysTable t;
    t.name = d.name;
    for (const auto& c : d.columns) {
        t.columns.push_back(MakeColumn(c.name, ColumnTypeCode(c.type), c.size, c.type == ColumnType::AutoNumber));
    }
    Layout(t);
    t.source = &d;
    return t;
}

PhysTable SystemTable(std::string_view name, std::vector<PhysColumn> columns) {
    PhysTable t;
    t.name = Name(name);
    t.system = true;
    t.columns = std::move(columns);
    Layout(t);
    return t;
}

PhysTable CatalogTable() {
    return SystemTable(
        jetformat::kCatalogTable,
        {MakeColumn(Name(catalogcol::kId), jettype::kLong), MakeColumn(Name(catalogcol::kParentId), jettype::kLong),
         MakeColumn(Name(catalogcol::kName), jettype::kText, 128), MakeColumn(Name(catalogcol::kType), jettype::kInt),
         MakeColumn(Name(catalogcol::kDateCreate), jettype::kDateTime),
         MakeColumn(Name(catalogcol::kDateUpdate), jettype::kDateTime),
         MakeColumn(Name(catalogcol::kFlags), jettype::kLong),
         MakeColumn(Name(catalogcol::kForeignName), jettype::kText, 128),
         MakeColumn(Name(catalogcol::kDatabase), jettype::kMemo),
         MakeColumn(Name(catalogcol::kConnect), jettype::kMemo), MakeColumn(Name(catalogcol::kLvProp), jettype::kOle)});
}

PhysTable QueriesTable() {
    return SystemTable(
        jetformat::kQueriesTable,
        {MakeColumn(Name(querycol::kObjectId), jettype::kLong), MakeColumn(Name(querycol::kAttribute), jettype::kByte),
         MakeColumn(Name(querycol::kOrder), jettype::kBinary), MakeColumn(Name(querycol::kName1), jettype::kText, 255),
         MakeColumn(Name(querycol::kName2), jettype::kText, 255),
         MakeColumn(Name(querycol::kExpression), jettype::kMemo), MakeColumn(Name(querycol::kFlag), jettype::kInt),
         MakeColumn(Name(querycol::kLvExtra), jettype::kLong)});
}

// A link's ForeignName, Database and Connect; Null for every other object.
struct LinkCells {
    PhysCell foreignName = std::monostate{}, database = std::monostate{}, connect = std::monostate{};
};

// The catalog's rows, in the order the readers meet them.
class CatalogRows {
public:
    CatalogRows(PhysTable& objects, const DatabaseDesc& db) : mObjects(objects), mCreated(db.created) {}

    void Add(std::int32_t id, const std::u16string& name, int type, std::uint32_t flags, PhysCell props,
             LinkCells link = {}) {
        mObjects.rows.push_back({std::int64_t{id}, std::int64_t{jetformat::kTablesParentId}, name, std::int64_t{type},
                                 mCreated, mCreated, std::int64_t{static_cast<std::int32_t>(flags)},
                                 std::move(link.foreignName), std::move(link.database), std::move(link.connect),
                                 std::move(props)});
    }

    void AddTable(const PhysTable& t, const TableDesc& d) {
        std::vector<const ColumnDesc*> withProps;
        for (const auto& c : d.columns) {
            if (!c.properties.empty()) {
                withProps.push_back(&c);
            }
        }
        PhysCell props = std::monostate{};
        if (!d.properties.empty() || !withProps.empty()) {
            props = PropertyBlob(d.properties, withProps);
        }
        Add(t.tdefPage, d.name, objtype::kTable, 0, std::move(props));
    }

    void AddQuery(std::int32_t id, const QueryDesc& q) {
        PhysCell props = std::monostate{};
        if (!q.properties.empty()) {
            props = PropertyBlob(q.properties, {});
        }
        Add(id, q.name, objtype::kQuery, static_cast<std::uint32_t>(QueryObjectFlags(q.kind)), std::move(props));
    }

    void AddLink(std::int32_t id, const LinkDesc& l) {
        LinkCells cells;
        cells.foreignName = l.foreignName;
        if (!l.database.empty()) cells.database = l.database;
        if (!l.connect.empty()) cells.connect = l.connect;
        Add(id, l.name, l.odbc ? objtype::kLinkedOdbc : objtype::kLinked, 0, std::monostate{}, std::move(cells));
    }

private:
    PhysTable& mObjects;
    PhysCell mCreated;
};

// Every table's usage maps (its data pages, its free space, each long value column's pages),
// then its definition.
void WriteDefinitions(PageFile& file, std::vector<PhysTable>& tables) {
    MapSink maps(file);
    for (auto& t : tables) {
        t.usedMap = maps.Put(t.dataPages);
        t.freeMap = maps.Put({});
        for (const auto& c : t.columns) {
            if (c.longValue) {
                t.lvMaps.push_back({maps.Put(t.lvPages), maps.Put({})});
            }
        }
    }
    for (const auto& t : tables) {
        WriteTableDefinition(file, t);
    }
}

}  // namespace

std::vector<std::uint8_t> JetWriter::Build(const DatabaseDesc& vDatabase) {
    PageFile file;
    file.Allocate();      // 0: header
    file.NewDataPage(0);  // 1: the database's own usage map, unused by readers
    PhysTable objects = CatalogTable();
    objects.tdefPage = file.Allocate();  // 2, where the readers look for the catalog
    PhysTable queries = QueriesTable();
    queries.tdefPage = file.Allocate();

    std::vector<PhysTable> tables;
    tables.reserve(vDatabase.tables.size());
    for (const auto& d : vDatabase.tables) {
        tables.push_back(UserTable(d));
        tables.back().tdefPage = file.Allocate();
    }
    for (auto& t : tables) {
        WriteRows(file, t);
    }
    std::vector<std::int32_t> queryIds;
    for (std::size_t i = 0; i < vDatabase.queries.size(); ++i) {
        queryIds.push_back(static_cast<std::int32_t>(jetformat::kFirstPagelessId + static_cast<std::uint32_t>(i)));
        AddQueryRows(queries, queryIds.back(), vDatabase.queries[i]);
    }
    WriteRows(file, queries);

    CatalogRows catalog(objects, vDatabase);
    catalog.Add(objects.tdefPage, objects.name, objtype::kTable, kSystemFlags, std::monostate{});
    catalog.Add(queries.tdefPage, queries.name, objtype::kTable, kSystemFlags, std::monostate{});
    // Forms, reports, macros and modules own no pages: their ids follow the queries'. They come
    // first, so that a reader that takes the first row of a name finds them before a table.
    std::uint32_t nextId = jetformat::kFirstPagelessId + static_cast<std::uint32_t>(vDatabase.queries.size());
    for (const auto& o : vDatabase.objects) {
        catalog.Add(static_cast<std::int32_t>(nextId++), o.name, o.type, 0, std::monostate{});
    }
    for (std::size_t i = 0; i < tables.size(); ++i) {
        catalog.AddTable(tables[i], vDatabase.tables[i]);
    }
    for (std::size_t i = 0; i < vDatabase.queries.size(); ++i) {
        catalog.AddQuery(queryIds[i], vDatabase.queries[i]);
    }
    for (const auto& l : vDatabase.links) {
        catalog.AddLink(static_cast<std::int32_t>(nextId++), l);
    }
    WriteRows(file, objects);

    tables.insert(tables.begin(), std::move(queries));
    tables.insert(tables.begin(), std::move(objects));
    WriteDefinitions(file, tables);
    WriteHeader(file, vDatabase.created, vDatabase.password, vDatabase.encodingKey);
    EncodePages(file, vDatabase.encodingKey);
    return file.Take();
}

void JetWriter::WriteFile(const DatabaseDesc& vDatabase, const std::filesystem::path& vPath) {
    const auto bytes = Build(vDatabase);
    auto temp = vPath;
    temp += ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            throw std::runtime_error("cannot create " + temp.string());
        }
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            throw std::runtime_error("cannot write " + temp.string());
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, vPath, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        throw std::runtime_error("cannot rename " + temp.string() + " to " + vPath.string() + ": " + ec.message());
    }
}

}  // namespace morvane::jetwriter
