#include "jet/reader/JetFileSession.h"
#include "text/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <new>
#include <stdexcept>
#include <unordered_map>

extern "C" {
#include <mdbtools.h>
}

namespace morvane::jetreader {

using namespace morvane::jetwire;

namespace {

// A structure that does not hold together; answered as FailureKind::Damaged.
struct Damaged : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct NotFound : std::runtime_error {
    using std::runtime_error::runtime_error;
};

constexpr int kBigInt = 0x13;        // 64-bit integer column (ACE)
constexpr unsigned kMaxColumns = 255;  // Jet's own limit; libmdb's arrays hold 256
constexpr int kOffsetMask = 0x1FFF;

std::uint32_t Le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t Le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

template <class Units>
std::string Utf16UnitsToUtf8(const Units& units) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        std::uint32_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            u = 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            u = 0xFFFD;
        }
        AppendUtf8(out, u);
    }
    return out;
}

}  // namespace

std::string Jet4TextToUtf8(std::string_view raw) {
    auto p = reinterpret_cast<const unsigned char*>(raw.data());
    std::size_t n = raw.size();
    std::vector<std::uint16_t> units;
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        units.reserve(n);
        // Compressed: single bytes (high byte 0) until a 0 byte switches to two-byte units
        // and back.
        bool compressed = true;
        std::size_t i = 2;
        while (i < n) {
            if (p[i] == 0) {
                compressed = !compressed;
                ++i;
            } else if (compressed) {
                units.push_back(p[i]);
                ++i;
            } else if (i + 1 < n) {
                units.push_back(Le16(p + i));
                i += 2;
            } else {
                break;
            }
        }
    } else {
        // Plain two-byte units, read where they lie.
        struct Units {
            const unsigned char* p;
            std::size_t n;
            [[nodiscard]] std::size_t size() const { return n; }
            std::uint16_t operator[](std::size_t i) const { return Le16(p + 2 * i); }
        };
        return Utf16UnitsToUtf8(Units{p, n / 2});
    }
    return Utf16UnitsToUtf8(units);
}

std::string AnsiTextToUtf8(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (unsigned char c : raw) {
        AppendUtf8(out, AnsiUnit(c));
    }
    return out;
}

bool HeaderHasPassword(std::string_view page) {
    // The password field at 0x42 is stored masked; with no password the masked value is the
    // mask itself. Masks as the format notes give them.
    static constexpr std::uint8_t kJet3Mask[] = {0x86, 0xfb, 0xec, 0x37, 0x5d, 0x44, 0x9c, 0xfa,
                                                 0xc6, 0x5e, 0x28, 0xe6, 0x13, 0xb6, 0x8a, 0x60,
                                                 0x54, 0x94};
    static constexpr std::uint16_t kJet4Mask[] = {
        0x6aba, 0x37ec, 0xd561, 0xfa9c, 0xcffa, 0xe628, 0x272f, 0x608a, 0x0568, 0x367b,
        0xe3c9, 0xb1df, 0x654b, 0x4313, 0x3ef3, 0x33b1, 0xf008, 0x5b79, 0x24ae, 0x2a7c};
    if (page.size() < 0x42 + 40) return false;
    auto p = reinterpret_cast<const unsigned char*>(page.data());
    std::uint32_t version = Le32(p + 0x14);
    if (version == MDB_VER_JET3) {
        return (p[0x42] ^ kJet3Mask[0]) != 0;
    }
    if (version == MDB_VER_JET4) {
        std::uint16_t magic = Le16(p + 0x66) ^ kJet4Mask[18];
        std::uint16_t first = Le16(p + 0x42) ^ kJet4Mask[0];
        if (first > 255) first ^= magic;
        return first != 0;
    }
    return false;
}

bool ParseLvProp(std::string_view blob, bool jet3, std::vector<WireBlock>& out) {
    auto p = reinterpret_cast<const unsigned char*>(blob.data());
    const std::size_t n = blob.size();
    if (n < 4) return n == 0;
    if (std::memcmp(p, jet3 ? "KKD\0" : "MR2\0", 4) != 0) return false;
    auto text = [&](std::size_t at, std::size_t len) {
        std::string_view raw(blob.data() + at, len);
        return jet3 ? AnsiTextToUtf8(raw) : Jet4TextToUtf8(raw);
    };
    std::vector<std::string> names;
    std::size_t pos = 4;
    while (pos < n) {
        if (n - pos < 6) return false;
        std::uint32_t chunkLen = Le32(p + pos);
        std::uint16_t chunkType = Le16(p + pos + 4);
        if (chunkLen < 6 || chunkLen > n - pos) return false;
        const std::size_t end = pos + chunkLen;
        std::size_t at = pos + 6;
        if (chunkType == 0x80) {
            while (at < end) {
                if (end - at < 2) return false;
                std::uint16_t len = Le16(p + at);
                at += 2;
                if (len > end - at) return false;
                names.push_back(text(at, len));
                at += len;
            }
        } else if (chunkType <= 0x02) {
            // A block: u32 length of its name part, u16 name length, name; then entries
            // u16 entry length, u8 flags, u8 type, u16 name index, u16 value size, value.
            if (end - at < 6) return false;
            std::uint32_t nameChunk = Le32(p + at);
            std::uint16_t nameLen = Le16(p + at + 4);
            if (nameChunk < 6u + nameLen || nameChunk > end - at) return false;
            WireBlock block;
            block.Name = text(at + 6, nameLen);
            at += nameChunk;
            while (at < end) {
                if (end - at < 8) return false;
                std::uint16_t entryLen = Le16(p + at);
                std::uint8_t type = p[at + 3];
                std::uint16_t nameIndex = Le16(p + at + 4);
                std::uint16_t size = Le16(p + at + 6);
                if (entryLen < 8 || entryLen > end - at || size > entryLen - 8) return false;
                if (nameIndex >= names.size()) return false;
                const unsigned char* v = p + at + 8;
                WireProperty prop;
                prop.Name = names[nameIndex];
                prop.StoredType = type;
                WireValue& val = prop.Value;
                switch (type) {
                case MDB_BOOL: val.Tag = kBool; val.Int = size >= 1 && v[0] != 0; break;
                case MDB_BYTE:
                    if (size < 1) return false;
                    val.Tag = kInt; val.Int = v[0]; break;
                case MDB_INT:
                    if (size < 2) return false;
                    val.Tag = kInt; val.Int = static_cast<std::int16_t>(Le16(v)); break;
                case MDB_LONGINT:
                    if (size < 4) return false;
                    val.Tag = kInt; val.Int = static_cast<std::int32_t>(Le32(v)); break;
                case MDB_MONEY: {
                    if (size < 8) return false;
                    std::int64_t c;
                    std::memcpy(&c, v, 8);
                    val.Tag = kCurrency; val.Int = c; break;
                }
                case MDB_FLOAT: {
                    if (size < 4) return false;
                    float f;
                    std::memcpy(&f, v, 4);
                    val.Tag = kDouble; val.Real = f; break;
                }
                case MDB_DOUBLE: case MDB_DATETIME: {
                    if (size < 8) return false;
                    double d;
                    std::memcpy(&d, v, 8);
                    val.Tag = type == MDB_DOUBLE ? kDouble : kDate; val.Real = d; break;
                }
                case MDB_TEXT: case MDB_MEMO:
                    val.Tag = kText; val.Bytes = text(at + 8, size); break;
                default:
                    val.Tag = kBinary;
                    val.Bytes.assign(reinterpret_cast<const char*>(v), size);
                    break;
                }
                block.Properties.push_back(std::move(prop));
                at += entryLen;
            }
            out.push_back(std::move(block));
        }
        pos = end;
    }
    return true;
}

struct JetFileSession::Impl {
    MdbHandle* Mdb = nullptr;
    std::string Buffer;                      // the file for OpenBuffer
    bool Jet3 = false;
    std::vector<CatalogEntry> Catalog;
    std::vector<std::string> LvProps;        // raw LvProp by catalog index
    std::unordered_map<std::string, std::size_t> TableIndex;  // catalog index of each table name
    std::unordered_map<std::int32_t, std::size_t> QueryIndex;  // catalog index of each query id
    bool CatalogRead = false;
    std::deque<MdbCatalogEntry> Entries;     // kept alive for the open table definitions
    struct Cursor {
        MdbTableDef* Table = nullptr;
        bool Done = false;
    };
    std::map<std::uint32_t, Cursor> Cursors;
    std::uint32_t NextCursor = 1;
    std::map<std::int32_t, std::vector<QueryRow>> Queries;
    bool QueriesRead = false;
    std::exception_ptr QueriesFailure;
    std::vector<char> Bind = std::vector<char>(4 * MDB_PGSIZE);

    ~Impl() {
        for (auto& [id, c] : Cursors) mdb_free_tabledef(c.Table);
        if (Mdb) mdb_close(Mdb);
    }

    std::string DecodeText(std::string_view raw) const {
        return Jet3 ? AnsiTextToUtf8(raw) : Jet4TextToUtf8(raw);
    }

    MdbTableDef* OpenTable(const std::string& name, std::uint32_t page) {
        MdbCatalogEntry e{};
        e.mdb = Mdb;
        std::snprintf(e.object_name, sizeof e.object_name, "%s", name.c_str());
        e.object_type = MDB_TABLE;
        e.table_pg = page;
        Entries.push_back(e);
        MdbTableDef* t = mdb_read_table(&Entries.back());
        if (!t) throw Damaged("table definition of " + name + " unreadable");
        if (!mdb_read_columns(t) || t->num_cols > kMaxColumns || !t->columns ||
            t->columns->len != t->num_cols) {
            mdb_free_tabledef(t);
            throw Damaged("columns of " + name + " unreadable");
        }
        // libmdb walks the data pages through the usage map without looking at its size.
        if (!t->usage_map || t->map_sz < 2) {
            mdb_free_tabledef(t);
            throw Damaged("usage map of " + name + " missing");
        }
        mdb_rewind_table(t);
        return t;
    }

    // A long value (memo or OLE) of the row just fetched: chunks in a loop capped by the
    // declared length.
    std::string ReadLong(MdbColumn* col, const unsigned char* ptr, int size) {
        if (size < MDB_MEMO_OVERHEAD) throw Damaged("long value header cut short");
        unsigned char header[MDB_MEMO_OVERHEAD];
        std::memcpy(header, ptr, sizeof header);
        std::uint32_t word = Le32(header);
        std::uint32_t declared = word & 0x3FFFFFFF;
        if (declared > kMaxValueBytes) throw Damaged("long value too long");
        std::string out;
        if (declared == 0) return out;
        col->bind_ptr = Bind.data();
        std::size_t got = mdb_ole_read(Mdb, col, header, MDB_PGSIZE);
        if (got > Bind.size()) {
            col->bind_ptr = nullptr;
            throw Damaged("long value chunk too long");
        }
        out.append(Bind.data(), std::min<std::size_t>(got, declared));
        // Only the multi-page form has a chain to follow.
        if ((word & 0xC0000000u) == 0) {
            while (out.size() < declared) {
                got = mdb_ole_read_next(Mdb, col, header);
                if (got == 0 || got > Bind.size()) break;
                out.append(Bind.data(), std::min<std::size_t>(got, declared - out.size()));
            }
        }
        col->bind_ptr = nullptr;
        return out;
    }

    WireValue Decode(MdbColumn* col, const MdbField& f) {
        WireValue v;
        if (col->col_type == MDB_BOOL) {
            v.Tag = kBool;
            v.Int = f.is_null ? 0 : 1;
            return v;
        }
        if (f.is_null) return v;
        const auto* p = static_cast<const unsigned char*>(f.value);
        const int n = f.siz;
        if (n < 0 || (n > 0 && !p)) throw Damaged("field out of range");
        auto need = [&](int k) {
            if (n < k) throw Damaged("fixed field cut short");
        };
        switch (col->col_type) {
        case MDB_BYTE: need(1); v.Tag = kInt; v.Int = p[0]; break;
        case MDB_INT: need(2); v.Tag = kInt; v.Int = static_cast<std::int16_t>(Le16(p)); break;
        case MDB_LONGINT: case MDB_COMPLEX:
            need(4); v.Tag = kInt; v.Int = static_cast<std::int32_t>(Le32(p)); break;
        case kBigInt: need(8); v.Tag = kInt; std::memcpy(&v.Int, p, 8); break;
        case MDB_MONEY: need(8); v.Tag = kCurrency; std::memcpy(&v.Int, p, 8); break;
        case MDB_FLOAT: {
            need(4);
            float x;
            std::memcpy(&x, p, 4);
            v.Tag = kDouble; v.Real = x; break;
        }
        case MDB_DOUBLE: need(8); v.Tag = kDouble; std::memcpy(&v.Real, p, 8); break;
        case MDB_DATETIME: need(8); v.Tag = kDate; std::memcpy(&v.Real, p, 8); break;
        case MDB_TEXT:
            v.Tag = kText;
            v.Bytes = DecodeText(std::string_view(reinterpret_cast<const char*>(p), n));
            break;
        case MDB_MEMO:
            v.Tag = kText;
            v.Bytes = DecodeText(ReadLong(col, p, n));
            break;
        case MDB_OLE:
            v.Tag = kBinary;
            v.Bytes = ReadLong(col, p, n);
            break;
        case MDB_REPID: {
            need(16);
            char buf[40];
            std::snprintf(buf, sizeof buf,
                          "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", Le32(p),
                          Le16(p + 4), Le16(p + 6), p[8], p[9], p[10], p[11], p[12], p[13],
                          p[14], p[15]);
            v.Tag = kText; v.Bytes = buf; break;
        }
        case MDB_NUMERIC: {
            need(17);
            int start = static_cast<int>(p - Mdb->pg_buf);
            if (start < 0 || start + 17 > static_cast<int>(sizeof Mdb->pg_buf))
                throw Damaged("numeric field out of page");
            char* s = mdb_numeric_to_string(Mdb, start, col->col_scale, col->col_prec);
            v.Tag = kText;
            v.Bytes = s ? s : "";
            g_free(s);
            break;
        }
        default:
            v.Tag = kBinary;
            v.Bytes.assign(reinterpret_cast<const char*>(p), n);
            break;
        }
        return v;
    }

    // The next record of the table, or false at its end.
    bool FetchRow(MdbTableDef* t, std::vector<WireValue>& out) {
        if (!mdb_fetch_row(t)) return false;
        int start = 0;
        size_t len = 0;
        if (t->cur_row == 0 || mdb_find_row(Mdb, static_cast<int>(t->cur_row) - 1, &start, &len) != 0)
            throw Damaged("row out of page");
        start &= kOffsetMask;
        MdbField fields[MDB_MAX_COLS];
        std::memset(fields, 0, sizeof fields);
        int nf = mdb_crack_row(t, start, len, fields);
        // The result counts the columns the row was written with; the fields filled are the
        // table's columns.
        if (nf < 0) throw Damaged("row does not hold together");
        out.assign(t->num_cols, WireValue{});
        std::vector<bool> seen(t->num_cols, false);
        for (unsigned i = 0; i < t->num_cols; ++i) {
            int c = fields[i].colnum;
            if (c < 0 || static_cast<unsigned>(c) >= t->num_cols || seen[c]) continue;
            seen[c] = true;
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, c));
            const auto* v = static_cast<const unsigned char*>(fields[i].value);
            if (!fields[i].is_null && fields[i].siz > 0 &&
                (v < Mdb->pg_buf || v + fields[i].siz > Mdb->pg_buf + sizeof Mdb->pg_buf))
                throw Damaged("field out of page");
            out[c] = Decode(col, fields[i]);
        }
        return true;
    }

    static int ColumnIndex(MdbTableDef* t, const char* name) {
        for (unsigned i = 0; i < t->num_cols; ++i) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, i));
            if (g_ascii_strcasecmp(col->name, name) == 0) return static_cast<int>(i);
        }
        return -1;
    }

    static std::int64_t AsInt(const std::vector<WireValue>& row, int c) {
        if (c < 0) return 0;
        const WireValue& v = row[c];
        return v.Tag == kInt || v.Tag == kBool || v.Tag == kCurrency ? v.Int : 0;
    }
    static std::string AsText(const std::vector<WireValue>& row, int c) {
        if (c < 0) return {};
        const WireValue& v = row[c];
        return v.Tag == kText || v.Tag == kBinary ? v.Bytes : std::string();
    }
    static WireValue At(const std::vector<WireValue>& row, int c) { return c < 0 ? WireValue{} : row[c]; }

    void ReadCatalog() {
        if (CatalogRead) return;
        MdbTableDef* t = OpenTable("MSysObjects", 2);
        struct Closer {
            MdbTableDef* t;
            ~Closer() { mdb_free_tabledef(t); }
        } closer{t};
        const int cId = ColumnIndex(t, "Id"), cName = ColumnIndex(t, "Name"),
                  cType = ColumnIndex(t, "Type"), cFlags = ColumnIndex(t, "Flags"),
                  cCreate = ColumnIndex(t, "DateCreate"), cUpdate = ColumnIndex(t, "DateUpdate"),
                  cConnect = ColumnIndex(t, "Connect"), cDatabase = ColumnIndex(t, "Database"),
                  cForeign = ColumnIndex(t, "ForeignName"), cLv = ColumnIndex(t, "LvProp");
        if (cId < 0 || cName < 0 || cType < 0) throw Damaged("catalog columns missing");
        std::vector<WireValue> row;
        while (FetchRow(t, row)) {
            CatalogEntry e;
            e.Name = AsText(row, cName);
            e.Id = static_cast<std::int32_t>(AsInt(row, cId));
            e.Type = static_cast<std::int32_t>(AsInt(row, cType));
            e.Flags = static_cast<std::int32_t>(AsInt(row, cFlags));
            e.DateCreate = At(row, cCreate);
            e.DateUpdate = At(row, cUpdate);
            e.Connect = AsText(row, cConnect);
            e.Database = AsText(row, cDatabase);
            e.ForeignName = AsText(row, cForeign);
            Catalog.push_back(std::move(e));
            LvProps.push_back(AsText(row, cLv));
        }
        CatalogRead = true;
    }

    const CatalogEntry& FindTable(const std::string& name, std::size_t* index = nullptr) {
        ReadCatalog();
        if (TableIndex.empty()) {
            // The first table entry of each name, as a walk in catalog order finds it.
            for (std::size_t i = 0; i < Catalog.size(); ++i) {
                const auto& e = Catalog[i];
                if (e.Type == MDB_TABLE || e.Type == 4 || e.Type == MDB_LINKED_TABLE) TableIndex.emplace(e.Name, i);
            }
        }
        const auto found = TableIndex.find(name);
        if (found == TableIndex.end()) throw NotFound("no table " + name);
        if (index) *index = found->second;
        return Catalog[found->second];
    }

    // Reads the rows of every saved query once. A failure is kept and is the answer to every
    // later call: no query is answered from rows read only in part.
    void ReadQueries() {
        if (QueriesRead) {
            if (QueriesFailure) std::rethrow_exception(QueriesFailure);
            return;
        }
        QueriesRead = true;
        try {
            ReadQueryRows();
        } catch (...) {
            QueriesFailure = std::current_exception();
            throw;
        }
    }

    void ReadQueryRows() {
        const CatalogEntry* found = nullptr;
        for (const auto& e : Catalog)
            if (e.Type == MDB_TABLE && e.Name == "MSysQueries") found = &e;
        if (!found) return;
        MdbTableDef* t = OpenTable(found->Name, static_cast<std::uint32_t>(found->Id) & 0x00FFFFFF);
        struct Closer {
            MdbTableDef* t;
            ~Closer() { mdb_free_tabledef(t); }
        } closer{t};
        const int cAttr = ColumnIndex(t, "Attribute"), cExpr = ColumnIndex(t, "Expression"),
                  cFlag = ColumnIndex(t, "Flag"), cN1 = ColumnIndex(t, "Name1"),
                  cN2 = ColumnIndex(t, "Name2"), cObj = ColumnIndex(t, "ObjectId"),
                  cOrder = ColumnIndex(t, "Order");
        if (cAttr < 0 || cObj < 0) throw Damaged("query catalog columns missing");
        std::vector<WireValue> row;
        while (FetchRow(t, row)) {
            QueryRow q;
            q.Attribute = static_cast<std::int32_t>(AsInt(row, cAttr));
            q.Flag = static_cast<std::int32_t>(AsInt(row, cFlag));
            q.Expression = AsText(row, cExpr);
            q.Name1 = AsText(row, cN1);
            q.Name2 = AsText(row, cN2);
            q.Order = AsText(row, cOrder);
            Queries[static_cast<std::int32_t>(AsInt(row, cObj))].push_back(std::move(q));
        }
    }

    static std::string Fail(FailureKind kind, const std::string& message) {
        Writer w;
        w.U8(kFailed).U8(static_cast<std::uint8_t>(kind)).Str(message);
        return std::string(w.Frame().substr(4));
    }
    static std::string Payload(const Writer& w) { return w.Frame().substr(4); }

    std::string Open(MdbHandle* mdb, std::string_view firstPage) {
        if (Mdb) return Fail(FailureKind::Protocol, "already open");
        if (!mdb) return Fail(FailureKind::NotJet, "not a Jet database file");
        Mdb = mdb;
        if (HeaderHasPassword(firstPage)) return Fail(FailureKind::Password, "database password set");
        Jet3 = Mdb->f->jet_version == MDB_VER_JET3;
        if (Mdb->f->jet_version >= MDB_VER_ACCDB_2010 && firstPage.size() >= 0x3e + 4 &&
            Mdb->f->db_key != 0) {
            // ACE files do not use the Jet 4 page scrambling; a key there means real
            // encryption, which needs the password.
            return Fail(FailureKind::Encrypted, "encrypted database");
        }
        Writer w;
        w.U8(kOk).U8(static_cast<std::uint8_t>(Mdb->f->jet_version));
        return Payload(w);
    }
};

JetFileSession::JetFileSession() : mImpl(std::make_unique<Impl>()) {}
JetFileSession::~JetFileSession() = default;

std::string JetFileSession::OpenBuffer(std::string_view bytes) {
    mImpl->Buffer.assign(bytes);
    if (mImpl->Buffer.size() < 2 * 2048) return Impl::Fail(FailureKind::NotJet, "file too short");
    MdbHandle* mdb = mdb_open_buffer(mImpl->Buffer.data(), mImpl->Buffer.size(), MDB_NOFLAGS);
    return mImpl->Open(mdb, std::string_view(mImpl->Buffer).substr(0, MDB_PGSIZE));
}

std::string JetFileSession::Handle(std::string_view request) {
    Reader r(request);
    const std::uint8_t code = r.U8();
    Impl& s = *mImpl;
    try {
        switch (code) {
        case kOpen: {
            std::string path = r.Str();
            if (r.Failed()) break;
            char page[MDB_PGSIZE] = {};
            std::size_t got = 0;
            if (FILE* f = std::fopen(path.c_str(), "rb")) {
                got = std::fread(page, 1, sizeof page, f);
                std::fclose(f);
            } else {
                return Impl::Fail(FailureKind::Damaged, "the file cannot be read");
            }
            if (got < 2048) return Impl::Fail(FailureKind::NotJet, "file too short");
            return s.Open(mdb_open(path.c_str(), MDB_NOFLAGS), std::string_view(page, got));
        }
        case kCatalog: {
            if (!s.Mdb) break;
            s.ReadCatalog();
            // The saved queries' rows are read now, while the program still has the tables to
            // walk, so that the first query (also the one after a Cancel) is answered at once. A
            // failure here is the answer to every query, not to the catalog.
            try {
                s.ReadQueries();
            } catch (...) {
                // kept by ReadQueries for the query requests
            }
            Writer w;
            w.U8(kOk).U32(static_cast<std::uint32_t>(s.Catalog.size()));
            for (const auto& e : s.Catalog) {
                w.Str(e.Name).I32(e.Id).I32(e.Type).I32(e.Flags).Value(e.DateCreate)
                    .Value(e.DateUpdate).Str(e.Connect).Str(e.Database).Str(e.ForeignName);
            }
            return Impl::Payload(w);
        }
        case kTable: {
            std::string name = r.Str();
            if (r.Failed() || !s.Mdb) break;
            std::size_t index = 0;
            const CatalogEntry& e = s.FindTable(name, &index);
            std::vector<WireBlock> blocks;
            const std::string& lv = s.LvProps[index];
            if (!ParseLvProp(lv, s.Jet3, blocks)) throw Damaged("stored properties of " + name);
            Writer w;
            w.U8(kOk);
            MdbTableDef* t = nullptr;
            if (e.Type == MDB_TABLE) t = s.OpenTable(e.Name, static_cast<std::uint32_t>(e.Id) & 0x00FFFFFF);
            struct Closer {
                MdbTableDef* t;
                ~Closer() { if (t) mdb_free_tabledef(t); }
            } closer{t};
            w.U32(t ? t->num_rows : 0);
            w.U32(static_cast<std::uint32_t>(blocks.size()));
            for (const auto& b : blocks) {
                w.Str(b.Name);
                w.Props(b.Properties);
            }
            w.U32(t ? t->num_cols : 0);
            for (unsigned i = 0; t && i < t->num_cols; ++i) {
                auto* col = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, i));
                w.Str(col->name).U8(static_cast<std::uint8_t>(col->col_type)).I32(col->col_size)
                    .U8(col->is_fixed).U8(col->is_long_auto || col->is_uuid_auto)
                    .I32(col->col_prec).I32(col->col_scale);
            }
            return Impl::Payload(w);
        }
        case kRecords: {
            std::string name = r.Str();
            if (r.Failed() || !s.Mdb) break;
            const CatalogEntry& e = s.FindTable(name);
            Impl::Cursor c;
            if (e.Type == MDB_TABLE)
                c.Table = s.OpenTable(e.Name, static_cast<std::uint32_t>(e.Id) & 0x00FFFFFF);
            else
                c.Done = true;  // linked: the records lie in another file
            std::uint32_t id = s.NextCursor++;
            s.Cursors[id] = c;
            Writer w;
            w.U8(kOk).U32(id);
            return Impl::Payload(w);
        }
        case kNext: {
            std::uint32_t id = r.U32();
            std::uint32_t max = r.U32();
            if (r.Failed()) break;
            auto it = s.Cursors.find(id);
            if (it == s.Cursors.end()) return Impl::Fail(FailureKind::Protocol, "no such cursor");
            Impl::Cursor& c = it->second;
            Writer rows;
            std::uint32_t count = 0;
            std::vector<WireValue> row;
            while (!c.Done && count < max && rows.Size() < 4u * 1024u * 1024u) {
                if (!s.FetchRow(c.Table, row)) {
                    c.Done = true;
                    break;
                }
                for (const auto& v : row) rows.Value(v);
                ++count;
            }
            Writer w;
            w.U8(kOk).U8(c.Done ? 1 : 0).U32(count).U32(c.Table ? c.Table->num_cols : 0);
            std::string answer;
            answer.reserve(w.Size() + rows.Size());
            answer.append(w.Payload()).append(rows.Payload());
            return answer;
        }
        case kClose: {
            std::uint32_t id = r.U32();
            if (r.Failed()) break;
            auto it = s.Cursors.find(id);
            if (it != s.Cursors.end()) {
                if (it->second.Table) mdb_free_tabledef(it->second.Table);
                s.Cursors.erase(it);
            }
            Writer w;
            w.U8(kOk);
            return Impl::Payload(w);
        }
        case kQuery: {
            std::int32_t id = r.I32();
            if (r.Failed() || !s.Mdb) break;
            s.ReadCatalog();
            s.ReadQueries();
            Writer w;
            w.U8(kOk);
            auto it = s.Queries.find(id);
            if (it == s.Queries.end()) {
                w.U32(0);
            } else {
                w.U32(static_cast<std::uint32_t>(it->second.size()));
                for (const auto& q : it->second)
                    w.I32(q.Attribute).I32(q.Flag).Str(q.Expression).Str(q.Name1).Str(q.Name2).Str(q.Order);
            }
            // The query's own stored properties (ColumnHeadings of a crosstab among them);
            // unreadable ones are left out, the rows still count.
            std::vector<WireBlock> blocks;
            if (s.QueryIndex.empty()) {
                // The first query entry of each id, as a walk in catalog order finds it.
                for (std::size_t i = 0; i < s.Catalog.size(); ++i)
                    if (s.Catalog[i].Type == MDB_QUERY) s.QueryIndex.emplace(s.Catalog[i].Id, i);
            }
            if (const auto found = s.QueryIndex.find(id); found != s.QueryIndex.end()) {
                if (!ParseLvProp(s.LvProps[found->second], s.Jet3, blocks)) blocks.clear();
            }
            std::vector<WireProperty> own;
            if (!blocks.empty()) own = blocks.front().Properties;
            w.Props(own);
            return Impl::Payload(w);
        }
        case kBye: {
            mFinished = true;
            Writer w;
            w.U8(kOk);
            return Impl::Payload(w);
        }
        default:
            break;
        }
    } catch (const Damaged& e) {
        return Impl::Fail(FailureKind::Damaged, e.what());
    } catch (const NotFound& e) {
        return Impl::Fail(FailureKind::NotFound, e.what());
    } catch (const std::bad_alloc&) {
        return Impl::Fail(FailureKind::OutOfMemory, "out of memory");
    }
    return Impl::Fail(FailureKind::Protocol, "request not understood");
}

}  // namespace morvane::jetreader
