#include "ReaderTranscript.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <utility>

#include "jet/reading/JetMessages.h"
#include "jet/reference/JetReaderClient.h"
#include "jet/reference/JetReaderProcess.h"
#include "jet/engine/JetSchemaEngine.h"

namespace morvane::backendtest {

namespace {

using namespace jetwire;

constexpr std::uint32_t kFirstBatch = 32;
constexpr std::uint32_t kBatch = 256;

const char* FaultName(JetReaderFault f) {
    switch (f) {
    case JetReaderFault::None: return "none";
    case JetReaderFault::Died: return "died";
    case JetReaderFault::Timeout: return "timed out";
    case JetReaderFault::MemoryLimit: return "memory limit";
    case JetReaderFault::Malformed: return "malformed answer";
    case JetReaderFault::StartFailed: return "not started";
    }
    return "?";
}

const char* KindName(FailureKind k) {
    switch (k) {
    case FailureKind::NotJet: return "NotJet";
    case FailureKind::Password: return "Password";
    case FailureKind::Encrypted: return "Encrypted";
    case FailureKind::Damaged: return "Damaged";
    case FailureKind::NotFound: return "NotFound";
    case FailureKind::Protocol: return "Protocol";
    case FailureKind::OutOfMemory: return "OutOfMemory";
    }
    return "?";
}

const char* StepName(Step s) {
    switch (s) {
    case Step::Open: return "open";
    case Step::Catalog: return "catalog";
    case Step::Table: return "table";
    case Step::Records: return "records";
    case Step::Next: return "records";
    case Step::Close: return "close";
    case Step::Query: return "query";
    case Step::Bye: return "bye";
    }
    return "?";
}

class Conversation {
public:
    Conversation(const std::string& reader, const std::string& backend, int watchdog)
        : mReader(reader, JetReaderLimits{watchdog, DefaultReaderAddressSpace(), 16 * 1024}, {"--backend=" + backend}) {
    }

    // The answer's envelope, or nothing when the reader failed (the fault is kept).
    bool Ask(Step kind, const std::string& object, const Request& request, Envelope& out) {
        if (!mT.Fault.empty()) return false;
        if (!mStarted) {
            mStarted = true;
            if (!mReader.Start()) return Failed();
        }
        Exchange e{kind, object, EncodeRequest(request), {}};
        if (!mReader.Exchange(e.Request, e.Answer)) return Failed();
        mT.Exchanges.push_back(std::move(e));
        out = OpenEnvelope(mT.Exchanges.back().Answer);
        if (out.Status == Envelope::kEmpty || out.Status == Envelope::kUnknown) {
            mT.Fault = "unknown answer";
            return false;
        }
        return true;
    }

    Transcript Take() { return std::move(mT); }

private:
    bool Failed() {
        mT.Fault = FaultName(mReader.Fault());
        const std::string& err = mReader.Stderr();
        mT.Said = err.substr(err.size() > 2000 ? err.size() - 2000 : 0);
        return false;
    }

    JetReaderProcess mReader;
    bool mStarted = false;
    Transcript mT;
};

}  // namespace

Transcript Converse(const std::string& reader, const std::string& backend, const std::string& path,
                    int watchdogSeconds) {
    Conversation c(reader, backend, watchdogSeconds);
    Envelope e;
    auto ok = [&](Step s, const std::string& object, const Request& r) {
        return c.Ask(s, object, r, e) && e.Status == Envelope::kOk;
    };
    if (ok(Step::Open, path, OpenRequest{path})) {
        CatalogAnswer catalog;
        if (ok(Step::Catalog, "", CatalogRequest{}) && DecodeAnswer(e.Body, catalog)) {
            std::vector<std::string> tables;
            std::vector<std::int32_t> queries;
            for (const auto& entry : catalog.Entries) {
                if (entry.Type == 1 || entry.Type == 4 || entry.Type == 6) tables.push_back(entry.Name);
                if (entry.Type == 5) queries.push_back(entry.Id);
            }
            std::sort(tables.begin(), tables.end());
            tables.erase(std::unique(tables.begin(), tables.end()), tables.end());
            std::sort(queries.begin(), queries.end());
            queries.erase(std::unique(queries.begin(), queries.end()), queries.end());
            for (const auto& name : tables) {
                (void)ok(Step::Table, name, TableRequest{name});
                RecordsAnswer records;
                if (!ok(Step::Records, name, RecordsRequest{name}) || !DecodeAnswer(e.Body, records)) continue;
                for (std::uint32_t batch = kFirstBatch;; batch = kBatch) {
                    NextAnswer next;
                    if (!ok(Step::Next, name, NextRequest{records.Cursor, batch}) || !DecodeAnswer(e.Body, next) ||
                        next.Done)
                        break;
                }
                (void)ok(Step::Close, name, CloseRequest{records.Cursor});
            }
            for (const std::int32_t id : queries) (void)ok(Step::Query, std::to_string(id), QueryRequest{id});
        }
    }
    (void)c.Ask(Step::Bye, "", ByeRequest{}, e);
    return c.Take();
}

namespace {

// How an answer came out: "data" or "failed Kind".
std::string Outcome(const std::string& answer) {
    const Envelope e = OpenEnvelope(answer);
    if (e.Status == Envelope::kOk) return "data";
    if (e.Status == Envelope::kFailed) return std::string("failed ") + KindName(e.Kind);
    return "no answer";
}

// A failure's text, or "data".
std::string Message(const std::string& answer) {
    const Envelope e = OpenEnvelope(answer);
    return e.Status == Envelope::kFailed ? e.Message : "data";
}

bool SameAnswer(const std::string& a, const std::string& b) {
    if (a == b) return true;
    const Envelope x = OpenEnvelope(a), y = OpenEnvelope(b);
    return x.Status == Envelope::kFailed && y.Status == Envelope::kFailed && x.Kind == y.Kind;
}

// The rows of a run of record batches, each row's values encoded; false when an answer does
// not decode.
bool Rows(const std::vector<Exchange>& ex, std::size_t from, std::size_t to, std::vector<std::string>& out) {
    for (std::size_t i = from; i < to; ++i) {
        const Envelope e = OpenEnvelope(ex[i].Answer);
        if (e.Status != Envelope::kOk) continue;
        NextAnswer next;
        if (!DecodeAnswer(e.Body, next)) return false;
        Reader r(next.Values);
        for (std::uint32_t row = 0; row < next.Rows; ++row) {
            Writer w;
            for (std::uint32_t col = 0; col < next.Columns; ++col) w.Value(r.Value());
            out.push_back(w.Take());
        }
        if (r.Failed()) return false;
    }
    return true;
}

std::vector<std::string> EntryKeys(const std::string& answer) {
    std::vector<std::string> keys;
    CatalogAnswer c;
    const Envelope e = OpenEnvelope(answer);
    if (e.Status != Envelope::kOk || !DecodeAnswer(e.Body, c)) return keys;
    for (const auto& entry : c.Entries) keys.push_back(EncodeAnswer(CatalogAnswer{{entry}}));
    return keys;
}

// The first entry of a's catalog that b does not have, and what differs in it.
std::string CatalogDifference(const std::string& a, const std::string& b) {
    CatalogAnswer x, y;
    if (!DecodeAnswer(OpenEnvelope(a).Body, x) || !DecodeAnswer(OpenEnvelope(b).Body, y)) return "undecodable";
    if (x.Entries.size() != y.Entries.size()) {
        const bool ownMore = y.Entries.size() > x.Entries.size();
        const auto& more = ownMore ? y.Entries : x.Entries;
        const auto& fewer = ownMore ? x.Entries : y.Entries;
        std::string extra;
        for (const auto& e : more)
            if (std::find(fewer.begin(), fewer.end(), e) == fewer.end())
                extra += " " + e.Name + "/" + std::to_string(e.Type) + "/" + std::to_string(e.Id);
        return std::to_string(x.Entries.size()) + " entries / " + std::to_string(y.Entries.size()) + ", only " +
               (ownMore ? "own" : "libmdb") + " has" + extra.substr(0, 200);
    }
    for (const auto& e : x.Entries) {
        if (std::find(y.Entries.begin(), y.Entries.end(), e) != y.Entries.end()) continue;
        for (const auto& f : y.Entries) {
            if (f.Name != e.Name && f.Id != e.Id) continue;
            if (f.Name != e.Name) return "name of id " + std::to_string(e.Id) + ": " + e.Name + " / " + f.Name;
            if (f.Id != e.Id || f.Type != e.Type || f.Flags != e.Flags) return "id, type or flags of " + e.Name;
            if (!(f.DateCreate == e.DateCreate) || !(f.DateUpdate == e.DateUpdate)) return "dates of " + e.Name;
            return "connection of " + e.Name;
        }
        return "only libmdb has " + e.Name;
    }
    return "duplicates";
}

// What differs between two definitions that both came.
std::string TableDifference(const std::string& a, const std::string& b) {
    TableAnswer x, y;
    if (!DecodeAnswer(OpenEnvelope(a).Body, x) || !DecodeAnswer(OpenEnvelope(b).Body, y)) return "undecodable";
    if (x.Rows != y.Rows) return "row count";
    if (x.Blocks != y.Blocks) return "properties";
    if (x.Columns.size() != y.Columns.size()) return "column count";
    for (std::size_t i = 0; i < x.Columns.size(); ++i) {
        const Column &c = x.Columns[i], &d = y.Columns[i];
        if (c.Name != d.Name) return "column name";
        if (c.Type != d.Type) return "column type";
        if (c.Size != d.Size) return "column size";
        if (c.Fixed != d.Fixed || c.AutoNumber != d.AutoNumber) return "column flags";
        if (c.Precision != d.Precision || c.Scale != d.Scale)
            return "column precision/scale: " + c.Name + " of type " + std::to_string(c.Type) + ", libmdb " +
                   std::to_string(c.Precision) + "/" + std::to_string(c.Scale) + ", own " +
                   std::to_string(d.Precision) + "/" + std::to_string(d.Scale);
    }
    return "encoding";
}

// How the runs of record batches a[i, i2) and b[j, j2) of one table differ (a category and the
// object), or nothing when they hold the same rows; reordered: the same rows in another order.
std::optional<std::pair<std::string, std::string>> RecordsDifference(const std::vector<Exchange>& a, std::size_t i,
                                                                     std::size_t i2, const std::vector<Exchange>& b,
                                                                     std::size_t j, std::size_t j2, bool& reordered) {
    bool equal = i2 - i == j2 - j;
    for (std::size_t k = 0; equal && k < i2 - i; ++k) equal = SameAnswer(a[i + k].Answer, b[j + k].Answer);
    if (equal) return std::nullopt;
    const std::string& object = a[i].Object;
    const std::string endA = Outcome(a[i2 - 1].Answer), endB = Outcome(b[j2 - 1].Answer);
    std::vector<std::string> rowsA, rowsB;
    if (!Rows(a, i, i2, rowsA) || !Rows(b, j, j2, rowsB)) return std::pair{std::string("records: undecodable"), object};
    if (endA != endB)
        return std::pair{"records: libmdb " + endA + ", own " + endB,
                         object + ": " + Message(a[i2 - 1].Answer) + " / " + Message(b[j2 - 1].Answer)};
    std::sort(rowsA.begin(), rowsA.end());
    std::sort(rowsB.begin(), rowsB.end());
    if (rowsA != rowsB) {
        std::vector<std::string> onlyA, onlyB;
        std::set_difference(rowsA.begin(), rowsA.end(), rowsB.begin(), rowsB.end(), std::back_inserter(onlyA));
        std::set_difference(rowsB.begin(), rowsB.end(), rowsA.begin(), rowsA.end(), std::back_inserter(onlyB));
        return std::pair{std::string("records: values"), object + ": " + std::to_string(rowsA.size()) + " rows / " +
                                                             std::to_string(rowsB.size()) + ", " +
                                                             std::to_string(onlyA.size()) + " only from libmdb, " +
                                                             std::to_string(onlyB.size()) + " only from own"};
    }
    reordered = true;
    return std::nullopt;
}

}  // namespace

Verdict Compare(const Transcript& libmdb, const Transcript& own) {
    Verdict v;
    const auto& a = libmdb.Exchanges;
    const auto& b = own.Exchanges;
    auto differ = [&](const std::string& category, const std::string& object) {
        v.Same = false;
        v.Category = category;
        v.Detail = object.empty() ? category : category + " (" + object + ")";
        return v;
    };
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const Exchange &x = a[i], &y = b[j];
        const std::string step = StepName(x.Kind);
        if (x.Kind != y.Kind || x.Object != y.Object)
            return differ(step + ": asked about other things", x.Object + " / " + y.Object);
        if (x.Kind == Step::Next) {
            // The whole run of batches of this table.
            std::size_t i2 = i, j2 = j;
            while (i2 < a.size() && a[i2].Kind == Step::Next) ++i2;
            while (j2 < b.size() && b[j2].Kind == Step::Next) ++j2;
            bool reordered = false;
            if (auto d = RecordsDifference(a, i, i2, b, j, j2, reordered)) return differ(d->first, d->second);
            if (reordered) v.Reordered.push_back(x.Object);
            i = i2;
            j = j2;
            continue;
        }
        if (!SameAnswer(x.Answer, y.Answer)) {
            const std::string oa = Outcome(x.Answer), ob = Outcome(y.Answer);
            if (oa != ob)
                return differ(
                    step + ": libmdb " + oa + ", own " + ob,
                    x.Object + (x.Object.empty() ? "" : ": ") + Message(x.Answer) + " / " + Message(y.Answer));
            if (x.Kind == Step::Catalog) {
                std::vector<std::string> ka = EntryKeys(x.Answer), kb = EntryKeys(y.Answer);
                std::sort(ka.begin(), ka.end());
                std::sort(kb.begin(), kb.end());
                if (ka != kb) return differ("catalog: entries", CatalogDifference(x.Answer, y.Answer));
                v.Reordered.push_back("catalog");
            } else if (x.Kind == Step::Table) {
                return differ("table: " + TableDifference(x.Answer, y.Answer), x.Object);
            } else {
                return differ(step + ": contents", x.Object);
            }
        }
        ++i;
        ++j;
    }
    if (libmdb.Fault != own.Fault)
        return differ("reader: libmdb " + (libmdb.Fault.empty() ? std::string("answered") : libmdb.Fault) + ", own " +
                          (own.Fault.empty() ? std::string("answered") : own.Fault),
                      "");
    if (i != a.size() || j != b.size()) return differ("transcripts of other lengths", "");
    return v;
}

}  // namespace morvane::backendtest
