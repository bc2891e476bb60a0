#include "jet/reading/JetFileSession.h"

#include <algorithm>
#include <exception>
#include <map>
#include <new>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/DatabaseBytes.h"
#include "jet/format/DatabaseHeader.h"
#include "jet/reading/DecoderBackend.h"
#include "jet/reading/FieldDecoder.h"
#include "jet/format/JetText.h"
#include "jet/reading/JetBackend.h"
#include "jet/format/LittleEndian.h"
#include "jet/reading/WireValues.h"
#include "jet/reading/SystemTables.h"
#include "text/Text.h"

namespace morvane::jetreader {

using namespace morvane::jetwire;
using jetformat::Le32;

namespace {

// No such table or object; answered as FailureKind::NotFound.
struct NotFound : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A request that cannot be answered in the session's state.
struct NotUnderstood {};

constexpr std::size_t kMinFileBytes = 2 * 2048;          // two Jet 3 pages
constexpr std::size_t kBatchBytes = 4u * 1024u * 1024u;  // a batch of records stops growing here
constexpr std::size_t kHeaderPage = 4096;                // the most of page 0 the header checks look at
constexpr const char* kNoSignature = "no \"Standard Jet DB\" or \"Standard ACE DB\" signature";

std::uint32_t PageOf(const CatalogEntry& e) { return static_cast<std::uint32_t>(e.Id) & kPageOfId; }

[[noreturn]] void Fail(FailureKind kind, std::string message) { throw ReadFailure{kind, std::move(message)}; }

// Runs f, turning every failure of the reading into a ReadFailure.
template <typename F>
auto Guarded(F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const ReadFailure&) {
        throw;
    } catch (const NotUnderstood&) {
        Fail(FailureKind::Protocol, "request not understood");
    } catch (const DamagedFile& e) {
        Fail(FailureKind::Damaged, e.what());
    } catch (const NotFound& e) {
        Fail(FailureKind::NotFound, e.what());
    } catch (const std::bad_alloc&) {
        Fail(FailureKind::OutOfMemory, "out of memory");
    }
}

// A table whose walk ends as damage once it has given more rows than the file's pages can
// hold: a row takes its two-byte entry in its page's offset table and at least two bytes of
// its own, so no sound file has more than a quarter of its bytes in rows. Whatever the
// backend makes of a damaged file (a chain of overflow rows that comes back, a usage map that
// names pages again and again), a walk ends.
class BoundedTable final : public IJetTable {
public:
    BoundedTable(std::unique_ptr<IJetTable> table, std::uint64_t maxRows)
        : mTable(std::move(table)), mMaxRows(maxRows) {}
    const TableDef& Definition() const override { return mTable->Definition(); }
    bool NextRow() override {
        if (!mTable->NextRow()) return false;
        if (++mRows > mMaxRows) throw DamagedFile(Definition().Name + ": more rows than the file's pages can hold");
        return true;
    }
    const RawField& Field(std::size_t column) const override { return mTable->Field(column); }
    std::string ReadLongValue(std::size_t column, std::uint32_t maxBytes) override {
        return mTable->ReadLongValue(column, maxBytes);
    }
    std::string_view LongValueData(std::size_t column, std::uint32_t maxBytes, std::string& scratch) override {
        return mTable->LongValueData(column, maxBytes, scratch);
    }
    std::string NumericText(std::size_t column) override { return mTable->NumericText(column); }

private:
    std::unique_ptr<IJetTable> mTable;
    std::uint64_t mMaxRows;
    std::uint64_t mRows = 0;
};

class BoundedBackend final : public IJetBackend {
public:
    explicit BoundedBackend(std::unique_ptr<IJetBackend> backend) : mBackend(std::move(backend)) {}
    std::optional<FileFormat> OpenFile(const std::string& path, std::string_view password) override {
        return Bound(mBackend->OpenFile(path, password));
    }
    std::optional<FileFormat> OpenReadFile(std::shared_ptr<platform::DatabaseReadFile> file, std::string head,
                                           const std::string& path, std::string_view password) override {
        return Bound(mBackend->OpenReadFile(std::move(file), std::move(head), path, password));
    }
    std::optional<FileFormat> OpenBuffer(std::string_view bytes, std::string_view password) override {
        return Bound(mBackend->OpenBuffer(bytes, password));
    }
    std::optional<std::string> PageBytes(std::uint32_t page) override { return mBackend->PageBytes(page); }
    std::unique_ptr<IJetTable> OpenTable(const std::string& name, std::uint32_t page) override {
        return std::make_unique<BoundedTable>(mBackend->OpenTable(name, page), mMaxRows);
    }

private:
    std::optional<FileFormat> Bound(std::optional<FileFormat> format) {
        if (format) mMaxRows = static_cast<std::uint64_t>(format->PageCount) * (format->PageSize / 4);
        return format;
    }
    std::unique_ptr<IJetBackend> mBackend;
    std::uint64_t mMaxRows = 0;
};

// One field of the current row into its slot of a batch; a text or memo is decoded into the
// room the slot's units already have, as DecodeField gives it. scratch is room for a long value
// gathered from its pages.
void FillValue(IJetTable& table, std::size_t column, bool jet3, std::string& scratch, BatchValue& slot) {
    const RawField& f = table.Field(column);
    const std::uint8_t type = table.Definition().Columns[column].Type;
    if (!f.Null && type == jettype::kText) {
        slot.Tag = kText;
        jetformat::AssignJetTextUnits(slot.Units, f.Bytes, jet3);
        return;
    }
    if (!f.Null && type == jettype::kMemo && f.Bytes.size() >= jetformat::longvalue::kFieldSize) {
        // The data first (it may fail, and reads what the header declares), then its text.
        const std::uint32_t declared =
            Le32(reinterpret_cast<const unsigned char*>(f.Bytes.data())) & jetformat::longvalue::kLengthMask;
        if (declared <= kMaxValueBytes) {
            const std::string_view data =
                declared == 0 ? std::string_view() : table.LongValueData(column, declared, scratch);
            slot.Tag = kText;
            jetformat::AssignJetTextUnits(slot.Units, data, jet3);
            return;
        }
    }
    // Everything else, and the damage of a memo's header, as DecodeField says it.
    WireValue v = DecodeField(table, column, jet3);
    slot.Tag = v.Tag;
    slot.Int = v.Int;
    slot.Real = v.Real;
    if (v.Tag == kText) slot.Units = Utf8ToText(v.Bytes);  // a GUID or a decimal
    if (v.Tag == kBinary) slot.Bytes.swap(v.Bytes);
}

// What a value of a batch weighs, for the batch's limit.
std::size_t Weight(const BatchValue& v) {
    return 9 + (v.Tag == kText ? 2 * v.Units.size() : v.Tag == kBinary ? v.Bytes.size() : 0);
}

}  // namespace

struct JetFileSession::State {
    std::unique_ptr<IJetBackend> Backend;
    bool Open = false;
    bool Jet3 = false;
    std::optional<jetreader::Catalog> CatalogRead;
    std::unordered_map<std::string, std::size_t> TableIndex;   // catalog index of each table name
    std::unordered_map<std::int32_t, std::size_t> QueryIndex;  // catalog index of each query id
    struct Cursor {
        std::unique_ptr<IJetTable> Table;
        bool Done = false;
        bool All = true;                  // every column is sent
        std::vector<std::size_t> Chosen;  // else these, in column order
    };
    std::map<std::uint32_t, Cursor> Cursors;
    std::uint32_t NextCursor = 1;
    StoredQueries Queries;
    bool QueriesRead = false;
    bool QueryAsked = false;  // a query has been answered from its own rows
    std::exception_ptr QueriesFailure;
    std::string LongValue;  // room for a long value gathered from its pages

    void RequireOpen() const {
        if (!Open) throw NotUnderstood{};
    }

    const jetreader::Catalog& Objects() {
        if (!CatalogRead) CatalogRead = ReadCatalog(*Backend, Jet3);
        return *CatalogRead;
    }

    const CatalogEntry& FindTable(const std::string& name, std::size_t* index = nullptr) {
        const jetreader::Catalog& cat = Objects();
        if (TableIndex.empty()) {
            // The first table entry of each name, as a walk in catalog order finds it.
            for (std::size_t i = 0; i < cat.Entries.size(); ++i) {
                const auto& e = cat.Entries[i];
                if (e.Type == objtype::kTable || e.Type == objtype::kLinkedOdbc || e.Type == objtype::kLinked)
                    TableIndex.emplace(e.Name, i);
            }
        }
        const auto found = TableIndex.find(name);
        if (found == TableIndex.end()) throw NotFound("no table " + name);
        if (index) *index = found->second;
        return cat.Entries[found->second];
    }

    // The rows of the query with this id. The first query asked is answered from its own rows:
    // a walk over the saved queries' rows that reads each row's ObjectId and decodes that
    // query's rows whole. A walk over the queries that is left after its first (at a cancel)
    // has then waited for no other query's rows. Every later call reads the rows of every saved
    // query once, each decoded whole, and is answered from them. A failure of either reading
    // is kept and is the answer to every later call: no query is answered from rows read only
    // in part.
    std::vector<QueryRow> RowsOfQuery(std::int32_t id) {
        if (!QueriesRead && !QueryAsked) {
            QueryAsked = true;
            try {
                return ReadRowsOfQuery(*Backend, Objects().Entries, Jet3, id);
            } catch (...) {
                QueriesRead = true;
                QueriesFailure = std::current_exception();
                throw;
            }
        }
        ReadQueries();
        return Queries.Rows(id);
    }

    // Reads the rows of every saved query once (the open reads the catalog only).
    void ReadQueries() {
        if (QueriesRead) {
            if (QueriesFailure) std::rethrow_exception(QueriesFailure);
            return;
        }
        QueriesRead = true;
        try {
            Queries = ReadQueryRows(*Backend, Objects().Entries, Jet3);
        } catch (...) {
            QueriesFailure = std::current_exception();
            throw;
        }
    }

    OpenAnswer Opened(const std::optional<FileFormat>& format) {
        if (!format) Fail(FailureKind::NotJet, "its format is not known");
        Open = true;
        // The backend checked the password; it is not kept here.
        if (format->PasswordRejected) Fail(FailureKind::Password, "not a valid password");
        Jet3 = format->Version == JetVersion::Jet3;
        if (format->Encrypted) Fail(FailureKind::Encrypted, format->Encryption);
        return OpenAnswer{static_cast<std::uint8_t>(format->Version)};
    }
};

JetFileSession::JetFileSession(std::unique_ptr<IJetBackend> backend) : mState(std::make_unique<State>()) {
    mState->Backend = std::make_unique<BoundedBackend>(backend ? std::move(backend) : MakeDecoderBackend());
}
JetFileSession::~JetFileSession() = default;

OpenAnswer JetFileSession::Open(const OpenRequest& q) {
    return Guarded([&] {
        if (mState->Open) Fail(FailureKind::Protocol, "already open");
        // The file is opened once (by the caller, when it gives it): its first page read here,
        // the rest through the backend.
        std::shared_ptr<platform::DatabaseReadFile> file = q.File ? q.File : platform::DatabaseReadFile::Open(q.Path);
        std::string page;
        if (file) page.resize(static_cast<std::size_t>(std::min<std::uint64_t>(file->Size(), kHeaderPage)));
        if (!file || !file->ReadAt(0, page.data(), page.size())) Fail(FailureKind::Damaged, "the file cannot be read");
        if (page.size() < 2048) Fail(FailureKind::NotJet, "file too short");
        // Before anything else of the header means something: a file of zeros has no password.
        if (!jetformat::HeaderHasSignature(page)) Fail(FailureKind::NotJet, kNoSignature);
        return mState->Opened(
            mState->Backend->OpenReadFile(std::move(file), std::move(page), q.Path, q.Password.Utf8()));
    });
}

OpenAnswer JetFileSession::OpenBytes(std::string_view bytes, std::string_view password) {
    return Guarded([&] {
        if (mState->Open) Fail(FailureKind::Protocol, "already open");
        if (bytes.size() < kMinFileBytes) Fail(FailureKind::NotJet, "file too short");
        if (!jetformat::HeaderHasSignature(bytes)) Fail(FailureKind::NotJet, kNoSignature);
        return mState->Opened(mState->Backend->OpenBuffer(bytes, password));
    });
}

CatalogAnswer JetFileSession::Catalog() {
    return Guarded([&] {
        mState->RequireOpen();
        return CatalogAnswer{mState->Objects().Entries};
    });
}

TableAnswer JetFileSession::Table(const TableRequest& q) {
    return Guarded([&] {
        State& s = *mState;
        s.RequireOpen();
        std::size_t index = 0;
        const CatalogEntry& e = s.FindTable(q.Name, &index);
        TableAnswer a;
        if (!ParseLvProp(s.Objects().LvProps[index], s.Jet3, a.Blocks))
            throw DamagedFile("stored properties of " + q.Name);
        if (e.Type == objtype::kTable) {
            const auto table = s.Backend->OpenTable(e.Name, PageOf(e));
            const TableDef& def = table->Definition();
            a.Rows = def.Rows;
            for (const auto& c : def.Columns)
                a.Columns.push_back(Column{c.Name, c.Type, c.Size, static_cast<std::uint8_t>(c.Fixed),
                                           static_cast<std::uint8_t>(c.AutoNumber), c.Precision, c.Scale});
        }
        return a;
    });
}

RecordsAnswer JetFileSession::Records(const RecordsRequest& q) {
    return Guarded([&] {
        State& s = *mState;
        s.RequireOpen();
        const CatalogEntry& e = s.FindTable(q.Name);
        State::Cursor c;
        if (e.Type == objtype::kTable) c.Table = s.Backend->OpenTable(e.Name, PageOf(e));
        else c.Done = true;  // linked: the records lie in another file
        if (!q.Columns.empty()) {
            // A mask must name every column of the table, and only with 0 or 1.
            const std::size_t n = c.Table ? c.Table->Definition().Columns.size() : 0;
            if (q.Columns.size() != n) throw NotUnderstood{};
            c.All = false;
            for (std::size_t i = 0; i < n; ++i) {
                const char flag = q.Columns[i];
                if (flag != 0 && flag != 1) throw NotUnderstood{};
                if (flag == 1) c.Chosen.push_back(i);
            }
        }
        const std::uint32_t id = s.NextCursor++;
        s.Cursors[id] = std::move(c);
        return RecordsAnswer{id};
    });
}

void JetFileSession::Next(const NextRequest& q, RecordBatch& out) {
    Guarded([&] {
        out.Rows = 0;
        out.Columns = 0;
        out.Done = true;
        auto it = mState->Cursors.find(q.Cursor);
        if (it == mState->Cursors.end()) Fail(FailureKind::Protocol, "no such cursor");
        State::Cursor& c = it->second;
        const std::size_t columns = !c.Table ? 0 : c.All ? c.Table->Definition().Columns.size() : c.Chosen.size();
        out.Columns = static_cast<std::uint32_t>(columns);
        std::size_t bytes = 0;
        while (!c.Done && out.Rows < q.MaxRows && bytes < kBatchBytes) {
            if (!c.Table->NextRow()) {
                c.Done = true;
                break;
            }
            const std::size_t at = static_cast<std::size_t>(out.Rows) * columns;
            if (out.Values.size() < at + columns) out.Values.resize(at + columns);
            for (std::size_t i = 0; i < columns; ++i) {
                BatchValue& slot = out.Values[at + i];
                FillValue(*c.Table, c.All ? i : c.Chosen[i], mState->Jet3, mState->LongValue, slot);
                bytes += Weight(slot);
            }
            ++out.Rows;
        }
        out.Done = c.Done;
    });
}

void JetFileSession::Close(const CloseRequest& q) { mState->Cursors.erase(q.Cursor); }

QueryAnswer JetFileSession::Query(const QueryRequest& q) {
    return Guarded([&] {
        State& s = *mState;
        s.RequireOpen();
        const jetreader::Catalog& cat = s.Objects();
        QueryAnswer a;
        a.Rows = s.RowsOfQuery(q.Id);
        // The query's own stored properties (ColumnHeadings of a crosstab among them);
        // unreadable ones are left out, the rows still count.
        if (s.QueryIndex.empty()) {
            // The first query entry of each id, as a walk in catalog order finds it.
            for (std::size_t i = 0; i < cat.Entries.size(); ++i)
                if (cat.Entries[i].Type == objtype::kQuery) s.QueryIndex.emplace(cat.Entries[i].Id, i);
        }
        std::vector<WireBlock> blocks;
        if (const auto found = s.QueryIndex.find(q.Id); found != s.QueryIndex.end()) {
            if (!ParseLvProp(cat.LvProps[found->second], s.Jet3, blocks)) blocks.clear();
        }
        if (!blocks.empty()) a.Own = std::move(blocks.front().Properties);
        return a;
    });
}

void JetFileSession::End() noexcept {
    mState->Cursors.clear();
    mFinished = true;
}

}  // namespace morvane::jetreader
