#include "JetWriter.h"

#include "HeaderPage.h"
#include "PhysTable.h"
#include "PropertyBlob.h"
#include "QueryRows.h"
#include "TableDefinition.h"
#include "UsageMaps.h"

#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unistd.h>

namespace morvane::jetwriter {

namespace {

using namespace jetfile;

constexpr std::uint32_t kSystemFlags = 0x80000002u;
constexpr std::int32_t kTablesParentId = 0x0F000001;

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

}  // namespace

std::vector<std::uint8_t> JetWriter::Build(const DatabaseDesc& vDatabase) {
    PageFile file;
    file.Allocate();      // 0: header
    file.NewDataPage(0);  // 1: the database's own usage map, unused by readers
    std::vector<PhysTable> tables;

    PhysTable objects;
    objects.name = u"MSysObjects";
    objects.system = true;
    objects.columns = {
        MakeColumn(u"Id", 0x04),      MakeColumn(u"ParentId", 0x04),         MakeColumn(u"Name", 0x0A, 128),
        MakeColumn(u"Type", 0x03),    MakeColumn(u"DateCreate", 0x08),       MakeColumn(u"DateUpdate", 0x08),
        MakeColumn(u"Flags", 0x04),   MakeColumn(u"ForeignName", 0x0A, 128), MakeColumn(u"Database", 0x0C),
        MakeColumn(u"Connect", 0x0C), MakeColumn(u"LvProp", kTypeOle)};
    Layout(objects);
    objects.tdefPage = file.Allocate();  // 2, where the readers look for the catalog

    PhysTable queries;
    queries.name = u"MSysQueries";
    queries.system = true;
    queries.columns = {MakeColumn(u"ObjectId", 0x04),     MakeColumn(u"Attribute", 0x02),
                       MakeColumn(u"Order", kTypeBinary), MakeColumn(u"Name1", 0x0A, 255),
                       MakeColumn(u"Name2", 0x0A, 255),   MakeColumn(u"Expression", 0x0C),
                       MakeColumn(u"Flag", 0x03),         MakeColumn(u"LvExtra", 0x04)};
    Layout(queries);
    queries.tdefPage = file.Allocate();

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
        queryIds.push_back(static_cast<std::int32_t>(0x80000008u + static_cast<std::uint32_t>(i)));
        AddQueryRows(queries, queryIds.back(), vDatabase.queries[i]);
    }
    WriteRows(file, queries);

    const PhysCell created = vDatabase.created;
    // A link's ForeignName, Database and Connect; Null for every other object.
    struct LinkCells {
        PhysCell foreignName = std::monostate{}, database = std::monostate{}, connect = std::monostate{};
    };
    const auto addObject = [&](std::int32_t id, const std::u16string& name, int type, std::uint32_t flags,
                               PhysCell props, LinkCells link = {}) {
        objects.rows.push_back({std::int64_t{id}, std::int64_t{kTablesParentId}, name, std::int64_t{type}, created,
                                created, std::int64_t{static_cast<std::int32_t>(flags)}, std::move(link.foreignName),
                                std::move(link.database), std::move(link.connect), std::move(props)});
    };
    addObject(objects.tdefPage, objects.name, 1, kSystemFlags, std::monostate{});
    addObject(queries.tdefPage, queries.name, 1, kSystemFlags, std::monostate{});
    // Forms, reports, macros and modules own no pages: their ids follow the queries'. They come
    // first, so that a reader that takes the first row of a name finds them before a table.
    std::uint32_t nextId = 0x80000008u + static_cast<std::uint32_t>(vDatabase.queries.size());
    for (const auto& o : vDatabase.objects) {
        addObject(static_cast<std::int32_t>(nextId++), o.name, o.type, 0, std::monostate{});
    }
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const auto& d = vDatabase.tables[i];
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
        addObject(tables[i].tdefPage, d.name, 1, 0, std::move(props));
    }
    for (std::size_t i = 0; i < vDatabase.queries.size(); ++i) {
        const auto& q = vDatabase.queries[i];
        PhysCell props = std::monostate{};
        if (!q.properties.empty()) {
            props = PropertyBlob(q.properties, {});
        }
        addObject(queryIds[i], q.name, 5, static_cast<std::uint32_t>(QueryObjectFlags(q.kind)), std::move(props));
    }
    for (const auto& l : vDatabase.links) {
        LinkCells cells;
        cells.foreignName = l.foreignName;
        if (!l.database.empty()) cells.database = l.database;
        if (!l.connect.empty()) cells.connect = l.connect;
        addObject(static_cast<std::int32_t>(nextId++), l.name, l.odbc ? 4 : 6, 0, std::monostate{}, std::move(cells));
    }
    WriteRows(file, objects);

    tables.insert(tables.begin(), std::move(queries));
    tables.insert(tables.begin(), std::move(objects));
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
