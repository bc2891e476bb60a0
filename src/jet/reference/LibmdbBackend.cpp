// The reference reader's libmdb backend: tables and rows as libmdb reads them, behind the
// checks of LibmdbFile.h.
#include "jet/reference/LibmdbBackend.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "jet/reading/JetProtocol.h"
#include "platform/DatabaseBytes.h"
#include "jet/format/DatabaseHeader.h"
#include "jet/format/JetLongValue.h"
#include "jet/format/JetText.h"
#include "jet/format/JetPages.h"
#include "jet/reading/JetBackend.h"
#include "jet/format/LittleEndian.h"
#include "jet/reference/LibmdbFile.h"
#include "text/Text.h"

namespace morvane::jetreader {

using jetformat::Le32;
namespace longvalue = jetformat::longvalue;

namespace {

constexpr int kOffsetMask = jetformat::datapage::kRowOffsetMask;  // a row's offset in the page's row table
static_assert(kMaxColumns < MDB_MAX_COLS);                        // libmdb's arrays hold 256
static_assert(jetformat::longvalue::kFieldSize == MDB_MEMO_OVERHEAD);

class LibmdbTable final : public IJetTable {
public:
    // stored: the column names as the definition stores them (StoredColumnNames), taken in
    // place of libmdb's.
    LibmdbTable(LibmdbFile& file, MdbTableDef* table, const std::string& name,
                std::vector<std::pair<unsigned, std::string>> stored)
        : mFile(file), mTable(table) {
        std::stable_sort(stored.begin(), stored.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        if (stored.size() != table->num_cols) stored.clear();
        mDef.Name = name;
        mDef.Rows = table->num_rows;
        for (unsigned i = 0; i < table->num_cols; ++i) {
            const auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
            ColumnDef c;
            c.Name = col->name;
            // The name as the definition stores it, decoded as every other text of the file:
            // libmdb ends a name at a NUL, and turns each unit of a character outside the
            // Basic Multilingual Plane into a '?' of its own.
            if (!stored.empty() && stored[i].first == static_cast<unsigned>(col->col_num)) c.Name = stored[i].second;
            c.Type = static_cast<std::uint8_t>(col->col_type);
            c.Size = col->col_size;
            c.Fixed = col->is_fixed != 0;
            c.AutoNumber = col->is_long_auto || col->is_uuid_auto;
            // The file holds a decimal's precision, then its scale; libmdb swaps the two, and
            // gives other types values they do not have.
            c.Precision = col->col_type == MDB_NUMERIC ? col->col_scale : 0;
            c.Scale = col->col_type == MDB_NUMERIC ? col->col_prec : 0;
            mDef.Columns.push_back(std::move(c));
        }
        mFields.assign(mDef.Columns.size(), RawField{});
    }
    ~LibmdbTable() override { mdb_free_tabledef(mTable); }

    const TableDef& Definition() const override { return mDef; }
    RowPlace Place() const override {
        if (mTable->cur_row == 0) return {};
        return {true, static_cast<std::uint32_t>(mTable->cur_phys_pg), mTable->cur_row - 1u};
    }
    const RawField& Field(std::size_t column) const override {
        switch (mFaults.at(column)) {
        case Fault::OutOfPage: throw DamagedFile("field out of page");
        case Fault::OutOfRange: throw DamagedFile("field out of range");
        case Fault::None: break;
        }
        return mFields[column];
    }

    bool NextRow() override {
        if (mDone || !mdb_fetch_row(mTable)) {
            mDone = true;
            return false;
        }
        MdbHandle* mdb = mFile.Mdb;
        int start = 0;
        size_t len = 0;
        if (mTable->cur_row == 0 || mdb_find_row(mdb, static_cast<int>(mTable->cur_row) - 1, &start, &len) != 0)
            throw DamagedFile("row out of page");
        start &= kOffsetMask;
        MdbField fields[MDB_MAX_COLS];
        std::memset(fields, 0, sizeof fields);
        // The result counts the columns the row was written with; the fields filled are the
        // table's columns.
        if (mdb_crack_row(mTable, start, len, fields) < 0) throw DamagedFile("row does not hold together");
        const unsigned n = mTable->num_cols;
        mFields.assign(n, RawField{});
        mSeen.assign(n, false);
        mFaults.assign(n, Fault::None);
        mPointers.assign(n, nullptr);
        for (unsigned i = 0; i < n; ++i) {
            const int c = fields[i].colnum;
            if (c < 0 || static_cast<unsigned>(c) >= n || mSeen[c]) continue;
            mSeen[c] = true;
            const auto* v = static_cast<const unsigned char*>(fields[i].value);
            const int size = fields[i].siz;
            if (!fields[i].is_null && size > 0 && (v < mdb->pg_buf || v + size > mdb->pg_buf + sizeof mdb->pg_buf)) {
                mFaults[c] = Fault::OutOfPage;
                continue;
            }
            RawField& f = mFields[c];
            if (mDef.Columns[c].Type == jettype::kBool) {
                // Jet keeps a Yes/No value in the row's null mask: a set bit (not Null) is Yes.
                static constexpr char kNo = 0, kYes = 1;
                f.Null = false;
                f.Bytes = std::string_view(fields[i].is_null ? &kNo : &kYes, 1);
                continue;
            }
            f.Null = fields[i].is_null != 0;
            if (f.Null) continue;
            if (size < 0 || (size > 0 && !v)) {
                mFaults[c] = Fault::OutOfRange;
                continue;
            }
            f.Bytes = std::string_view(reinterpret_cast<const char*>(v), static_cast<std::size_t>(size));
            mPointers[c] = v;
        }
        return true;
    }

    // Chunks in a loop, capped by the declared length.
    std::string ReadLongValue(std::size_t column, std::uint32_t maxBytes) override {
        const std::string_view field = Field(column).Bytes;
        if (field.size() < MDB_MEMO_OVERHEAD) throw DamagedFile("long value header cut short");
        unsigned char header[MDB_MEMO_OVERHEAD];
        std::memcpy(header, field.data(), sizeof header);
        const std::uint32_t word = Le32(header);
        std::string out;
        if (maxBytes == 0) return out;
        const std::string name = mDef.Columns[column].Name + " of " + mDef.Name;
        // Inline data (0x80) needs no page; any other form names the page of its first part.
        if ((word & longvalue::kInline) == 0 &&
            !mFile.InFile(jetformat::SplitRowPointer(Le32(header + longvalue::kPointerAt)).Page))
            throw DamagedFile("long value of " + name + " lies past the end of the file");
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(mTable->columns, column));
        std::vector<char>& bind = mFile.Bind;
        col->bind_ptr = bind.data();
        std::size_t got = mdb_ole_read(mFile.Mdb, col, header, MDB_PGSIZE);
        if (got > bind.size()) {
            col->bind_ptr = nullptr;
            throw DamagedFile("long value chunk too long");
        }
        out.append(bind.data(), std::min<std::size_t>(got, maxBytes));
        // Only the multi-page form has a chain to follow.
        if ((word & longvalue::kFormMask) == longvalue::kChain) {
            while (out.size() < maxBytes) {
                // The link to the next part, as libmdb keeps it from the part just read.
                if (col->cur_blob_pg_row != 0 && !mFile.InFile(col->cur_blob_pg_row >> 8)) {
                    col->bind_ptr = nullptr;
                    throw DamagedFile("long value of " + name + " continues past the end of the file");
                }
                got = mdb_ole_read_next(mFile.Mdb, col, header);
                if (got == 0 || got > bind.size()) break;
                out.append(bind.data(), std::min<std::size_t>(got, maxBytes - out.size()));
            }
        }
        col->bind_ptr = nullptr;
        return out;
    }

    std::string NumericText(std::size_t column) override {
        MdbHandle* mdb = mFile.Mdb;
        const int start = static_cast<int>(mPointers.at(column) - mdb->pg_buf);
        if (!mPointers[column] || start < 0 || start + 17 > static_cast<int>(sizeof mdb->pg_buf))
            throw DamagedFile("numeric field out of page");
        const auto* col = static_cast<MdbColumn*>(g_ptr_array_index(mTable->columns, column));
        char* s = mdb_numeric_to_string(mdb, start, col->col_scale, col->col_prec);
        std::string out = s ? s : "";
        g_free(s);
        return out;
    }

private:
    LibmdbFile& mFile;
    MdbTableDef* mTable;
    TableDef mDef;
    bool mDone = false;
    std::vector<RawField> mFields;
    std::vector<bool> mSeen;
    enum class Fault : std::uint8_t { None, OutOfPage, OutOfRange };
    std::vector<Fault> mFaults;                   // of the current row's fields, told when a field is asked for
    std::vector<const unsigned char*> mPointers;  // where each field lies in the page buffer
};

class LibmdbBackend final : public IJetBackend {
public:
    // libmdb checks no database password and decrypts no ACE file: a file with a password is
    // refused whatever is given.
    std::optional<FileFormat> OpenFile(const std::string& path, std::string_view) override {
        mFile.Fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (mFile.Fd < 0) return std::nullopt;
        struct stat st {};
        const std::uintmax_t size = ::fstat(mFile.Fd, &st) == 0 ? static_cast<std::uintmax_t>(st.st_size) : 0;
        std::string firstPage;
        if (!platform::ReadDatabaseBytes(path, firstPage, kHeaderBytes)) return std::nullopt;
        return Opened(mdb_open(path.c_str(), MDB_NOFLAGS), size, firstPage);
    }

    std::optional<FileFormat> OpenBuffer(std::string_view bytes, std::string_view) override {
        mFile.Buffer.assign(bytes);
        return Opened(mdb_open_buffer(mFile.Buffer.data(), mFile.Buffer.size(), MDB_NOFLAGS), bytes.size(),
                      bytes.substr(0, kHeaderBytes));
    }

    std::unique_ptr<IJetTable> OpenTable(const std::string& name, std::uint32_t page) override {
        std::string firstPage, definition;
        CheckDefinitionPages(mFile, name, page, firstPage, definition);
        const MdbFormatConstants& fmt = *mFile.Mdb->fmt;
        CheckRowPointer(mFile, "usage map of " + name, firstPage, fmt.tab_usage_map_offset);
        CheckRowPointer(mFile, "free space map of " + name, firstPage, fmt.tab_free_map_offset);
        mFile.ForgetCurrentPage();
        MdbCatalogEntry e{};
        e.mdb = mFile.Mdb;
        std::snprintf(e.object_name, sizeof e.object_name, "%s", name.c_str());
        e.object_type = MDB_TABLE;
        e.table_pg = page;
        mFile.Entries.push_back(e);
        MdbTableDef* t = mdb_read_table(&mFile.Entries.back());
        if (!t) throw DamagedFile("table definition of " + name + " unreadable");
        if (!mdb_read_columns(t) || t->num_cols > kMaxColumns || !t->columns || t->columns->len != t->num_cols) {
            mdb_free_tabledef(t);
            throw DamagedFile("columns of " + name + " unreadable");
        }
        // libmdb walks the data pages through the usage map without looking at its size.
        if (!t->usage_map || t->map_sz < 2) {
            mdb_free_tabledef(t);
            throw DamagedFile("usage map of " + name + " missing");
        }
        try {
            CheckUsageMap(mFile, name, t->usage_map, t->map_sz);
        } catch (...) {
            mdb_free_tabledef(t);
            throw;
        }
        mdb_rewind_table(t);
        try {
            const bool jet3 = mFile.PageSize == 2048;
            auto stored = StoredColumnNames(definition, fmt, jet3);
            CheckColumnNames(name, stored);
            return std::make_unique<LibmdbTable>(mFile, t, name, std::move(stored));
        } catch (...) {
            mdb_free_tabledef(t);
            throw;
        }
    }

    std::optional<std::string> PageBytes(std::uint32_t page) override {
        std::string bytes;
        if (!mFile.ReadPage(page, bytes)) return std::nullopt;
        return bytes;
    }

private:
    static constexpr std::size_t kHeaderBytes = 4096;

    std::optional<FileFormat> Opened(MdbHandle* mdb, std::uintmax_t fileBytes, std::string_view firstPage) {
        if (!mdb) return std::nullopt;
        mFile.Mdb = mdb;
        FileFormat f;
        f.Version = static_cast<JetVersion>(mdb->f->jet_version);
        f.PageSize = static_cast<std::uint32_t>(mdb->fmt->pg_size);
        const std::uintmax_t pages = f.PageSize ? fileBytes / f.PageSize : 0;
        f.PageCount = static_cast<std::uint32_t>(std::min<std::uintmax_t>(pages, 0xFFFFFFFFu));
        mFile.PageSize = f.PageSize;
        mFile.PageCount = f.PageCount;
        // An ACE file with a database key is encrypted with its password.
        f.PasswordRejected = jetformat::HeaderHasPassword(firstPage) ||
                             (mdb->f->jet_version >= MDB_VER_ACCDB_2007 && mdb->f->db_key != 0);
        return f;
    }

    LibmdbFile mFile;
};

}  // namespace

std::unique_ptr<IJetBackend> MakeLibmdbBackend() { return std::make_unique<LibmdbBackend>(); }

}  // namespace morvane::jetreader
