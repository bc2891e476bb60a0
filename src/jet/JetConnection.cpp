#include "jet/JetConnection.h"

#include <algorithm>

#include "jet/JetProperties.h"
#include "jet/JetValues.h"
#include "text/Err.h"

namespace morvane::jetsource {

using namespace jetwire;

namespace {

constexpr std::uint32_t kFirstBatchRows = 32;

}  // namespace

Connection::Connection(Text path, std::string absolute, const JetEngineOptions& options, std::string readerPath)
    : mPath(std::move(path)),
      mAbsolute(std::move(absolute)),
      mOptions(options),
      mReader(std::move(readerPath), JetReaderLimits{options.WatchdogSeconds, options.AddressSpaceBytes, 16 * 1024},
              options.ReaderBackend.empty() ? std::vector<std::string>{}
                                            : std::vector<std::string>{"--backend=" + options.ReaderBackend}) {}

void Connection::Damaged(const Text& why) {
    Raise(jeterr::UnrecognizedFormat, kSource,
          u"The database file '" + mPath + u"' is damaged or not supported: " + why + u".");
}

void Connection::ReaderFailed() {
    switch (mReader.Fault()) {
    case JetReaderFault::Timeout:
        Damaged(u"reading it made no progress for " + NumberText(mOptions.WatchdogSeconds) + u" seconds (timeout)");
    case JetReaderFault::MemoryLimit: Damaged(u"reading it went past the memory limit");
    case JetReaderFault::Malformed: Damaged(u"the reader sent a malformed answer");
    case JetReaderFault::StartFailed: {
        // The step that failed, where the process layer kept it (as the reader's error output).
        std::string detail = mReader.Stderr();
        while (!detail.empty() && (detail.back() == '\n' || detail.back() == '\r')) detail.pop_back();
        Raise(jeterr::UnrecognizedFormat, kSource,
              u"The database file '" + mPath + u"' cannot be read: the reader program could not be started" +
                  (detail.empty() ? Text() : u" (" + Utf8ToText(detail) + u")") + u".");
    }
    default: Damaged(u"the reader ended while reading it");
    }
}

void Connection::Malformed() {
    mReader.Stop();
    Damaged(u"the reader sent a malformed answer");
}

std::string Connection::Ask(const Request& request) {
    if (mClosed) Raise(errc::ObjectNotSet, kSource, u"The database '" + mPath + u"' is closed.");
    DropAhead();
    if (!mReader.Send(EncodeRequest(request))) ReaderFailed();
    std::string answer;
    if (!mReader.Receive(answer)) ReaderFailed();
    return std::string(Body(answer));
}

void Connection::AskAhead(std::uint32_t cursor, std::uint32_t rows) {
    if (mClosed || mAhead) return;
    if (!mReader.Send(EncodeRequest(NextRequest{cursor, rows}))) return;
    mAhead = true;
    mAheadCursor = cursor;
}

void Connection::DropAhead() {
    if (!mAhead) return;
    mAhead = false;
    std::string answer;
    if (!mReader.Receive(answer)) ReaderFailed();
    mKept[mAheadCursor] = std::move(answer);
}

std::string_view Connection::AwaitInto(std::string& buffer) {
    if (!mReader.Receive(buffer)) ReaderFailed();
    return Body(buffer);
}

std::string_view Connection::Body(const std::string& answer) {
    Envelope e = OpenEnvelope(answer);
    switch (e.Status) {
    case Envelope::kOk: return e.Body;
    case Envelope::kEmpty: Damaged(u"the reader sent an empty answer");
    case Envelope::kUnknown: Damaged(u"the reader sent a malformed answer");
    case Envelope::kFailed: break;
    }
    const Text message = Utf8ToText(e.Message);
    switch (e.Kind) {
    case FailureKind::Password: Raise(errc::NotValidPassword, kSource);
    case FailureKind::Encrypted: Damaged(message.empty() ? Text(u"it is encrypted") : message);
    case FailureKind::OutOfMemory: Damaged(u"reading it went past the memory limit");
    case FailureKind::NotJet: Damaged(u"it is not a Jet database file (" + message + u")");
    case FailureKind::NotFound:
        Raise(jeterr::CouldNotFindFile, kSource, u"Could not find '" + message + u"' in '" + mPath + u"'.");
    default: Damaged(message);
    }
}

void Connection::Open() {
    if (!mReader.Start()) ReaderFailed();
    mVersion = Decoded<OpenAnswer>(Ask(OpenRequest{mAbsolute})).Version;
    mCatalog = Decoded<CatalogAnswer>(Ask(CatalogRequest{})).Entries;
}

void Connection::Close() {
    mClosed = true;
    mAhead = false;  // Stop takes every answer still due
    mKept.clear();
    mReader.Stop();
}

std::shared_ptr<const TableDetail> Connection::Table(const std::string& name) {
    for (const auto& [table, detail] : mTables)
        if (table == name) return detail;
    auto answer = Decoded<TableAnswer>(Ask(TableRequest{name}));
    TableDetail d;
    d.Rows = answer.Rows;
    for (auto& column : answer.Columns) {
        ColumnInfo c;
        c.Name = Utf8ToText(column.Name);
        c.Wire = std::move(column);
        d.Columns.push_back(std::move(c));
    }
    // The object's own block has an empty name (or the object's); the others are columns.
    for (auto& b : answer.Blocks) {
        if (b.Name.empty() || b.Name == name) {
            if (d.Own.empty()) d.Own = std::move(b.Properties);
            continue;
        }
        for (auto& c : d.Columns)
            if (c.Wire.Name == b.Name && c.Stored.empty()) {
                c.Stored = std::move(b.Properties);
                break;
            }
    }
    auto detail = std::make_shared<const TableDetail>(std::move(d));
    if (mTables.size() >= 4) mTables.erase(mTables.begin());
    mTables.emplace_back(name, detail);
    return detail;
}

std::shared_ptr<const SharedColumns> Connection::Shared(const std::string& name) {
    for (const auto& [table, shared] : mShared)
        if (table == name) return shared;
    auto shared = ShareColumnProperties(*Table(name), Jet3(), Utf8ToText(name));
    if (mShared.size() >= 2) mShared.erase(mShared.begin());
    mShared.emplace_back(name, shared);
    return shared;
}

QueryDetail Connection::Query(std::int32_t id) {
    auto answer = Decoded<QueryAnswer>(Ask(QueryRequest{id}));
    QueryDetail q;
    for (auto& r : answer.Rows) {
        QueryDefRow row;
        row.Attribute = r.Attribute;
        row.Flag = r.Flag;
        row.Expression = Utf8ToText(r.Expression);
        row.Name1 = Utf8ToText(r.Name1);
        row.Name2 = Utf8ToText(r.Name2);
        row.Order = std::move(r.Order);
        q.Rows.push_back(std::move(row));
    }
    q.Own = std::move(answer.Own);
    return q;
}

std::uint32_t Connection::OpenCursor(const std::string& table, const std::string& columns) {
    return Decoded<RecordsAnswer>(Ask(RecordsRequest{table, columns})).Cursor;
}

bool Connection::NextBatch(std::uint32_t cursor, std::size_t columns, std::vector<Variant>& out, std::size_t& rowsOut,
                           bool first) {
    rowsOut = 0;
    std::string_view a;
    if (mClosed) Raise(errc::ObjectNotSet, kSource, u"The database '" + mPath + u"' is closed.");
    if (mAhead && mAheadCursor == cursor) {
        mAhead = false;
        a = AwaitInto(mBatchAnswer);
    } else if (auto kept = mKept.find(cursor); kept != mKept.end()) {
        mBatchAnswer = std::move(kept->second);
        mKept.erase(kept);
        a = Body(mBatchAnswer);
    } else {
        const std::uint32_t rows =
            first ? std::min<std::uint32_t>(mOptions.BatchRows, kFirstBatchRows) : mOptions.BatchRows;
        DropAhead();
        if (!mReader.Send(EncodeRequest(NextRequest{cursor, rows}))) ReaderFailed();
        a = AwaitInto(mBatchAnswer);
    }
    // The values go straight from the answer into the Variants of the last batch, without a
    // copy in between.
    Reader r(a);
    NextHead head;
    if (!DecodeNextHead(r, head) || (head.Rows > 0 && head.Columns != columns)) {
        out.clear();
        Malformed();
    }
    const std::size_t n = static_cast<std::size_t>(head.Rows) * head.Columns;
    out.resize(n);
    for (std::size_t i = 0; i < n && !r.Failed(); ++i) AssignVariant(r.ValueView(), out[i]);
    if (r.Failed() || !r.AtEnd()) {
        out.clear();
        Malformed();
    }
    rowsOut = head.Rows;
    if (!head.Done) AskAhead(cursor, mOptions.BatchRows);
    return !head.Done;
}

void Connection::CloseCursor(std::uint32_t cursor) {
    if (mClosed || !mReader.Running()) return;
    try {
        (void)Ask(CloseRequest{cursor});
    } catch (...) {
    }
    mKept.erase(cursor);
}

}  // namespace morvane::jetsource
