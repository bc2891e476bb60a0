// (1) The limit of the schema benchmark: libmdb alone, reading exactly what identical modules
// need — the catalog with its stored properties, every user table's columns with theirs, the
// rows of MSysQueries, and of each type table's records the id and name columns and the text,
// memo and binary values (only those can hold a marker; numbers, dates and booleans are never
// decoded) — and writing as many bytes as the generation writes.
#include "LimitWalk.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <mdbtools.h>

#include "BenchCommon.h"

namespace morvane::bench {

std::size_t gLimitTextBytes = 0;

namespace {

std::string Lower(const char* text) {
    std::string lower(text != nullptr ? text : "");
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool DescriptionMarksTypeTable(MdbTableDef* table) {
    if (table->props == nullptr || table->props->hash == nullptr) return false;
    const auto* value = static_cast<const char*>(g_hash_table_lookup(table->props->hash, "Description"));
    return value != nullptr && Lower(value).find("typetable") != std::string::npos;
}

// The output of the limit: what was read, in lines, written to a file in large blocks.
class LimitOutput {
public:
    LimitOutput(const std::string& path, std::size_t target) : mFile(std::fopen(path.c_str(), "wb")), mTarget(target) {
        if (mFile == nullptr) throw std::runtime_error("cannot write " + path);
        mPending.reserve(kBlock + 4096);
    }
    LimitOutput(const LimitOutput&) = delete;
    LimitOutput& operator=(const LimitOutput&) = delete;
    ~LimitOutput() {
        if (mFile != nullptr) std::fclose(mFile);
    }
    void Add(const char* text) {
        if (text != nullptr) mPending += text;
    }
    void Add(const char* text, std::size_t length) { mPending.append(text, length); }
    void EndLine() {
        mPending += "\r\n";
        if (mPending.size() >= kBlock) Flush();
    }
    // Pads (or cuts) what was written to exactly `bytes`, then closes the file.
    std::size_t Finish(std::size_t bytes) {
        if (bytes != 0) gLimitTextBytes = mMade + mPending.size();
        mTarget = bytes;
        if (mWritten + mPending.size() < bytes) mPending.append(bytes - mWritten - mPending.size(), ' ');
        Flush();
        std::fclose(mFile);
        mFile = nullptr;
        return mWritten;
    }

private:
    static constexpr std::size_t kBlock = 64 * 1024;
    // Writes what is pending, never more than the target in all.
    void Flush() {
        mMade += mPending.size();
        const std::size_t n = std::min(mPending.size(), mTarget > mWritten ? mTarget - mWritten : 0);
        if (n > 0 && std::fwrite(mPending.data(), 1, n, mFile) != n)
            throw std::runtime_error("the limit's output cannot be written");
        mWritten += n;
        mPending.clear();
    }
    std::FILE* mFile;
    std::size_t mTarget;
    std::size_t mMade = 0;
    std::string mPending;
    std::size_t mWritten = 0;
};

void AddProperty(gpointer key, gpointer value, gpointer out) {
    auto* o = static_cast<LimitOutput*>(out);
    o->Add(static_cast<const char*>(key));
    o->Add(" = ");
    o->Add(static_cast<const char*>(value));
    o->EndLine();
}

bool HasTypeMarker(MdbColumn* col) {
    if (col->props == nullptr || col->props->hash == nullptr) return false;
    bool found = false;
    g_hash_table_foreach(
        col->props->hash,
        [](gpointer, gpointer value, gpointer f) {
            const std::string v = Lower(static_cast<const char*>(value));
            if (v.find("typeid") != std::string::npos || v.find("typename") != std::string::npos)
                *static_cast<bool*>(f) = true;
        },
        &found);
    return found;
}

// The columns of a type table whose values identical modules need: the id and name columns (by
// their fixed names or a marker) and every text, memo and binary column.
bool IdOrNameColumn(MdbColumn* col);
bool NeededInTypeTable(MdbColumn* col) {
    return col->col_type == MDB_TEXT || col->col_type == MDB_MEMO || col->col_type == MDB_BINARY || IdOrNameColumn(col);
}

// Reads every row with the chosen columns bound; the values of the columns `shown` picks become
// one line per row when out is given (the others are decoded and looked at, not written).
void ReadRows(MdbTableDef* table, const std::function<bool(MdbColumn*)>& wanted,
              const std::function<bool(MdbColumn*)>& shown, LimitOutput* out) {
    std::vector<std::vector<char>> buffers(table->num_cols);
    std::vector<int> lengths(table->num_cols);
    std::vector<unsigned int> bound;
    std::vector<bool> written(table->num_cols);
    for (unsigned int c = 0; c < table->num_cols; ++c) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, c));
        if (!wanted(col)) continue;
        buffers[c].resize(MDB_BIND_SIZE);
        mdb_bind_column(table, static_cast<int>(c) + 1, buffers[c].data(), &lengths[c]);
        bound.push_back(c);
        written[c] = out != nullptr && shown(col);
    }
    mdb_rewind_table(table);
    std::size_t bytes = 0;
    while (mdb_fetch_row(table)) {
        for (const unsigned int c : bound) {
            // What a marker test does with a text: look for the marker in it.
            bytes += static_cast<std::size_t>(lengths[c]) +
                     (std::memchr(buffers[c].data(), 'T', static_cast<std::size_t>(lengths[c])) != nullptr);
            if (written[c]) {
                out->Add(buffers[c].data(), static_cast<std::size_t>(lengths[c]));
                out->Add(" ");
            }
        }
        if (out != nullptr) out->EndLine();
    }
    Keep(bytes);
}

bool IdOrNameColumn(MdbColumn* col) {
    const std::string name = Lower(col->name);
    return name == "lngid" || name == "strtype" || HasTypeMarker(col);
}

// One table of the catalog: its name, properties and columns as lines, and the rows the limit
// reads of it.
void WalkTable(MdbCatalogEntry* entry, LimitOutput* lines, bool leanRecords) {
    const bool msysQueries = std::strcmp(entry->object_name, "MSysQueries") == 0;
    if (!msysQueries && mdb_is_system_table(entry)) return;
    MdbTableDef* table = mdb_read_table(entry);
    if (table == nullptr) return;
    mdb_read_columns(table);
    if (lines != nullptr) {
        lines->Add(entry->object_name);
        lines->EndLine();
        if (table->props != nullptr && table->props->hash != nullptr)
            g_hash_table_foreach(table->props->hash, AddProperty, lines);
        for (guint c = 0; c < table->columns->len; ++c) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, c));
            lines->Add(col->name);
            lines->EndLine();
            if (col->props != nullptr && col->props->hash != nullptr)
                g_hash_table_foreach(col->props->hash, AddProperty, lines);
        }
    }
    if (msysQueries) {
        ReadRows(
            table, [](MdbColumn*) { return true; }, [](MdbColumn*) { return true; }, lines);
    } else if (DescriptionMarksTypeTable(table)) {
        ReadRows(table, leanRecords ? IdOrNameColumn : NeededInTypeTable, IdOrNameColumn, lines);
    }
    mdb_free_tabledef(table);
}

}  // namespace

std::size_t LimitWalk(const std::string& path, std::size_t bytes, bool leanRecords) {
    MdbHandle* mdb = mdb_open(path.c_str(), MDB_NOFLAGS);
    if (mdb == nullptr) throw std::runtime_error("libmdb cannot open " + path);
    const std::string outPath =
        (std::filesystem::temp_directory_path() / ("morvane-bench-limit-" + std::to_string(::getpid()))).string();
    std::size_t written = 0;
    {
        LimitOutput out(outPath, bytes);
        LimitOutput* lines = leanRecords ? nullptr : &out;
        GPtrArray* catalog = mdb_read_catalog(mdb, MDB_ANY);
        for (guint i = 0; catalog != nullptr && i < catalog->len; ++i) {
            auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(catalog, i));
            if (entry->object_type == MDB_QUERY) {
                if (lines != nullptr) {
                    lines->Add(entry->object_name);
                    lines->EndLine();
                }
            } else if (entry->object_type == MDB_TABLE) {
                WalkTable(entry, lines, leanRecords);
            }
        }
        written = out.Finish(leanRecords ? 0 : bytes);
    }
    mdb_close(mdb);
    std::filesystem::remove(outPath);
    return written;
}

}  // namespace morvane::bench
