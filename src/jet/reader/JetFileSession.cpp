#include "jet/reader/JetFileSession.h"

#include <cstdio>
#include <exception>
#include <map>
#include <optional>
#include <new>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "jet/JetMessages.h"
#include "jet/platform/DatabaseBytes.h"
#include "jet/reader/DatabaseHeader.h"
#include "jet/reader/FieldDecoder.h"
#include "jet/reader/JetTypes.h"
#include "jet/reader/LvPropParser.h"
#include "jet/reader/SystemTables.h"

namespace morvane::jetreader {

using namespace morvane::jetwire;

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

}  // namespace

struct JetFileSession::State {
    std::unique_ptr<IJetBackend> Backend;
    bool Open = false;
    bool Jet3 = false;
    std::optional<Catalog> CatalogRead;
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
    std::map<std::int32_t, std::vector<QueryRow>> Queries;
    bool QueriesRead = false;
    std::exception_ptr QueriesFailure;
    RowScratch Scratch;  // reused by every batch of records

    const Catalog& Objects() {
        if (!CatalogRead) CatalogRead = ReadCatalog(*Backend, Jet3);
        return *CatalogRead;
    }

    const CatalogEntry& FindTable(const std::string& name, std::size_t* index = nullptr) {
        const Catalog& cat = Objects();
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

    // Reads the rows of every saved query once. A failure is kept and is the answer to every
    // later call: no query is answered from rows read only in part.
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

    std::string Opened(const std::optional<FileFormat>& format) {
        if (!format) return EncodeFailure(FailureKind::NotJet, "libmdb does not know its format");
        Open = true;
        // The backend checked the password; it is not kept here.
        if (format->PasswordRejected) return EncodeFailure(FailureKind::Password, "not a valid password");
        Jet3 = format->Version == JetVersion::Jet3;
        if (format->Encrypted) return EncodeFailure(FailureKind::Encrypted, format->Encryption);
        return EncodeAnswer(OpenAnswer{static_cast<std::uint8_t>(format->Version)});
    }
};

// One handler per request; each returns its answer payload or throws.
struct JetFileSession::Handlers {
    JetFileSession& Session;
    State& S;

    void RequireOpen() const {
        if (!S.Open) throw NotUnderstood{};
    }

    std::string operator()(const OpenRequest& q) {
        if (S.Open) return EncodeFailure(FailureKind::Protocol, "already open");
        std::string page;
        if (!platform::ReadDatabaseBytes(q.Path, page, kHeaderPage)) {
            return EncodeFailure(FailureKind::Damaged, "the file cannot be read");
        }
        if (page.size() < 2048) return EncodeFailure(FailureKind::NotJet, "file too short");
        // Before anything else of the header means something: a file of zeros has no password.
        if (!HeaderHasSignature(page)) return EncodeFailure(FailureKind::NotJet, kNoSignature);
        return S.Opened(S.Backend->OpenFile(q.Path, q.Password));
    }

    std::string operator()(const CatalogRequest&) {
        RequireOpen();
        const Catalog& cat = S.Objects();
        // The saved queries' rows are read now, while the program still has the tables to
        // walk, so that the first query (also the one after a Cancel) is answered at once. A
        // failure here is the answer to every query, not to the catalog.
        try {
            S.ReadQueries();
        } catch (...) {
            // kept by ReadQueries for the query requests
        }
        return EncodeAnswer(CatalogAnswer{cat.Entries});
    }

    std::string operator()(const TableRequest& q) {
        RequireOpen();
        std::size_t index = 0;
        const CatalogEntry& e = S.FindTable(q.Name, &index);
        TableAnswer a;
        if (!ParseLvProp(S.Objects().LvProps[index], S.Jet3, a.Blocks))
            throw DamagedFile("stored properties of " + q.Name);
        if (e.Type == objtype::kTable) {
            const auto table = S.Backend->OpenTable(e.Name, PageOf(e));
            const TableDef& def = table->Definition();
            a.Rows = def.Rows;
            for (const auto& c : def.Columns)
                a.Columns.push_back(Column{c.Name, c.Type, c.Size, static_cast<std::uint8_t>(c.Fixed),
                                           static_cast<std::uint8_t>(c.AutoNumber), c.Precision, c.Scale});
        }
        return EncodeAnswer(a);
    }

    std::string operator()(const RecordsRequest& q) {
        RequireOpen();
        const CatalogEntry& e = S.FindTable(q.Name);
        State::Cursor c;
        if (e.Type == objtype::kTable) c.Table = S.Backend->OpenTable(e.Name, PageOf(e));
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
        const std::uint32_t id = S.NextCursor++;
        S.Cursors[id] = std::move(c);
        return EncodeAnswer(RecordsAnswer{id});
    }

    std::string operator()(const NextRequest& q) {
        auto it = S.Cursors.find(q.Cursor);
        if (it == S.Cursors.end()) return EncodeFailure(FailureKind::Protocol, "no such cursor");
        State::Cursor& c = it->second;
        Writer rows;
        NextAnswer a;
        while (!c.Done && a.Rows < q.MaxRows && rows.Size() < kBatchBytes) {
            if (!c.Table->NextRow()) {
                c.Done = true;
                break;
            }
            if (c.All) {
                EncodeRow(*c.Table, S.Jet3, rows, S.Scratch);
            } else {
                EncodeRow(*c.Table, S.Jet3, c.Chosen, rows, S.Scratch);
            }
            ++a.Rows;
        }
        a.Done = c.Done;
        a.Columns = !c.Table ? 0
                    : c.All  ? static_cast<std::uint32_t>(c.Table->Definition().Columns.size())
                             : static_cast<std::uint32_t>(c.Chosen.size());
        a.Values = rows.Take();
        return EncodeAnswer(a);
    }

    std::string operator()(const CloseRequest& q) {
        S.Cursors.erase(q.Cursor);
        return EncodeAnswer(EmptyAnswer{});
    }

    std::string operator()(const QueryRequest& q) {
        RequireOpen();
        const Catalog& cat = S.Objects();
        S.ReadQueries();
        QueryAnswer a;
        if (auto it = S.Queries.find(q.Id); it != S.Queries.end()) a.Rows = it->second;
        // The query's own stored properties (ColumnHeadings of a crosstab among them);
        // unreadable ones are left out, the rows still count.
        if (S.QueryIndex.empty()) {
            // The first query entry of each id, as a walk in catalog order finds it.
            for (std::size_t i = 0; i < cat.Entries.size(); ++i)
                if (cat.Entries[i].Type == objtype::kQuery) S.QueryIndex.emplace(cat.Entries[i].Id, i);
        }
        std::vector<WireBlock> blocks;
        if (const auto found = S.QueryIndex.find(q.Id); found != S.QueryIndex.end()) {
            if (!ParseLvProp(cat.LvProps[found->second], S.Jet3, blocks)) blocks.clear();
        }
        if (!blocks.empty()) a.Own = std::move(blocks.front().Properties);
        return EncodeAnswer(a);
    }

    std::string operator()(const ByeRequest&) {
        Session.mFinished = true;
        return EncodeAnswer(EmptyAnswer{});
    }
};

JetFileSession::JetFileSession(std::unique_ptr<IJetBackend> backend) : mState(std::make_unique<State>()) {
    mState->Backend = backend ? std::move(backend) : MakeDefaultBackend();
}
JetFileSession::~JetFileSession() = default;

std::string JetFileSession::OpenBuffer(std::string_view bytes, std::string_view password) {
    if (mState->Open) return EncodeFailure(FailureKind::Protocol, "already open");
    if (bytes.size() < kMinFileBytes) return EncodeFailure(FailureKind::NotJet, "file too short");
    if (!HeaderHasSignature(bytes)) return EncodeFailure(FailureKind::NotJet, kNoSignature);
    return mState->Opened(mState->Backend->OpenBuffer(bytes, password));
}

std::string JetFileSession::Handle(std::string_view payload) {
    try {
        if (const auto request = DecodeRequest(payload)) return std::visit(Handlers{*this, *mState}, *request);
    } catch (const NotUnderstood&) {
        // below
    } catch (const DamagedFile& e) {
        return EncodeFailure(FailureKind::Damaged, e.what());
    } catch (const NotFound& e) {
        return EncodeFailure(FailureKind::NotFound, e.what());
    } catch (const std::bad_alloc&) {
        return EncodeFailure(FailureKind::OutOfMemory, "out of memory");
    }
    return EncodeFailure(FailureKind::Protocol, "request not understood");
}

}  // namespace morvane::jetreader
