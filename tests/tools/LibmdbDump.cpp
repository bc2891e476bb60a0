/*
 * Reads a Jet file through libmdb into plain strings, walking the catalog once and reading each
 * table's columns, properties and rows on the way. The date format and bind size are set before
 * any column is bound, and a table's columns are read before their properties are asked for. A
 * file that cannot be opened, or whose catalog cannot be read, gives a dump with opened false.
 */
#include "LibmdbDump.h"

#include <mdbtools.h>

namespace morvane::testkit {

namespace {

// Every column of a table gets a buffer of this size, 1 MiB, so a table of 200 columns holds 200
// MiB while it is read.
constexpr std::size_t kBindSize = 1 << 20;

void ReadProps(std::map<std::string, std::string>& rProps, auto vGet) {
    for (const char* name : kPropNames) {
        // A property that is not set stays out of the map, which keeps it apart from one set to an
        // empty text.
        if (const char* value = vGet(name)) {
            rProps[name] = value;
        }
    }
}

}  // namespace

MdbFileDump ReadWithLibmdb(const std::string& vPath) {
    MdbFileDump dump;
    MdbHandle* mdb = mdb_open(vPath.c_str(), MDB_NOFLAGS);
    if (!mdb) {
        return dump;
    }
    dump.opened = true;
    mdb_set_date_fmt(mdb, "%Y-%m-%d %H:%M:%S");
    mdb_set_bind_size(mdb, kBindSize);
    if (!mdb_read_catalog(mdb, MDB_ANY)) {
        mdb_close(mdb);
        dump.opened = false;
        return dump;
    }
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        MdbObject object{entry->object_name, entry->object_type, entry->flags, {}};
        if (entry->props && entry->props->len > 0) {
            auto* props = static_cast<MdbProperties*>(g_ptr_array_index(entry->props, 0));
            if (!props->name && props->hash) {
                if (const auto* d = static_cast<const char*>(g_hash_table_lookup(props->hash, "Description"))) {
                    object.description = d;
                }
            }
        }
        dump.catalog.push_back(object);
        if (entry->object_type != MDB_TABLE) {
            continue;
        }
        MdbTableDef* table = mdb_read_table(entry);
        // Such a table stays in the catalog list but has no entry in tables.
        if (!table) {
            continue;
        }
        mdb_read_columns(table);
        MdbTableDump t;
        t.name = entry->object_name;
        ReadProps(t.props, [&](const char* n) { return mdb_table_get_prop(table, n); });
        std::vector<std::vector<char>> buffers(table->num_cols, std::vector<char>(kBindSize));
        std::vector<int> lengths(table->num_cols, 0);
        for (unsigned c = 0; c < table->num_cols; ++c) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, c));
            MdbColumnDump cd{col->name, col->col_type, col->col_size, {}};
            ReadProps(cd.props, [&](const char* n) { return mdb_col_get_prop(col, n); });
            t.columns.push_back(cd);
            // libmdb counts columns from 1. It keeps these pointers and writes through them on
            // each fetch, so neither vector may be resized before the last row.
            mdb_bind_column(table, static_cast<int>(c) + 1, buffers[c].data(), &lengths[c]);
        }
        mdb_rewind_table(table);
        while (mdb_fetch_row(table)) {
            std::vector<std::string> row;
            for (unsigned c = 0; c < table->num_cols; ++c) {
                row.emplace_back(buffers[c].data(), static_cast<std::size_t>(lengths[c]));
            }
            t.rows.push_back(std::move(row));
        }
        mdb_free_tabledef(table);
        dump.tables[t.name] = std::move(t);
    }
    mdb_close(mdb);
    return dump;
}

}  // namespace morvane::testkit
