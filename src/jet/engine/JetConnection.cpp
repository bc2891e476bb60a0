/*
 * Puts questions to the reading of one database file and turns its UTF-8 answers into the engine's
 * Text and Variant forms. Apart from the two closing calls, every question goes through Asking,
 * which raises on a closed connection and turns a ReadFailure into a VbError. Open has to come
 * first, since it fetches the version and the catalog that later answers rest on. Table and Shared
 * keep a few recent results, while records come through NextBatch by way of one batch buffer that
 * all cursors of the connection share.
 */
#include "jet/engine/JetConnection.h"

#include <algorithm>

#include "jet/engine/JetProperties.h"
#include "jet/engine/JetValues.h"
#include "jet/reading/JetFileSession.h"
#include "text/Err.h"
#include "text/Secret.h"

namespace morvane::jetsource {

using namespace jetwire;

namespace {

constexpr std::uint32_t kFirstBatchRows = 32;

}  // namespace

Connection::Connection(Text path, CheckedDatabase file, const JetEngineOptions& options)
    : mPath(std::move(path)),
      mAbsolute(std::move(file.Path)),
      mFile(std::move(file.File)),
      mOptions(options),
      mReading(options.Reading ? options.Reading() : std::make_unique<jetreader::JetFileSession>()) {}

void Connection::Damaged(const Text& why) {
    Raise(jeterr::UnrecognizedFormat, kSource,
          u"The database file '" + mPath + u"' is damaged or not supported: " + why + u".");
}

void Connection::Closed() { Raise(errc::ObjectNotSet, kSource, u"The database '" + mPath + u"' is closed."); }

// NotStarted is tested before Kind, so a reading that never began is told as such whatever its
// kind says. Raise and Damaged do not return, which is why the cases need no break.
void Connection::Failed(const ReadFailure& failure) {
    const Text message = Utf8ToText(failure.Message);
    if (failure.NotStarted)
        Raise(jeterr::UnrecognizedFormat, kSource,
              u"The database file '" + mPath + u"' cannot be read: " + message + u".");
    switch (failure.Kind) {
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
    // The file is moved into the request, so the connection gives up its share of it here and Open
    // is good for one call.
    mVersion = Asking([&](IJetReading& r) {
                   return r.Open(OpenRequest{mAbsolute, mOptions.Password, std::move(mFile)});
               }).Version;
    mCatalog = Asking([](IJetReading& r) { return r.Catalog(); }).Entries;
}

void Connection::Close() {
    if (mClosed) return;
    // Set before End runs, so that a second Close, or one after End has thrown, does not end the
    // reading twice.
    mClosed = true;
    mReading->End();
}

std::shared_ptr<const TableDetail> Connection::Table(const std::string& name) {
    for (const auto& [table, detail] : mTables)
        if (table == name) return detail;
    auto answer = Asking([&](IJetReading& r) { return r.Table(TableRequest{name}); });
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
        // The first block with properties becomes the object's own; further blocks of that kind
        // are dropped.
        if (b.Name.empty() || b.Name == name) {
            if (d.Own.empty()) d.Own = std::move(b.Properties);
            continue;
        }
        // A block goes to the first column of exactly that name that has no properties yet, and
        // one that matches no column is dropped.
        for (auto& c : d.Columns)
            if (c.Wire.Name == b.Name && c.Stored.empty()) {
                c.Stored = std::move(b.Properties);
                break;
            }
    }
    auto detail = std::make_shared<const TableDetail>(std::move(d));
    // At most four tables are held, and the one added first goes first, however recently it was
    // used. Callers that still hold its detail keep it alive through their shared_ptr.
    if (mTables.size() >= 4) mTables.erase(mTables.begin());
    mTables.emplace_back(name, detail);
    return detail;
}

std::shared_ptr<const SharedColumns> Connection::Shared(const std::string& name) {
    for (const auto& [table, shared] : mShared)
        if (table == name) return shared;
    // Table runs before mShared is touched, so a failure to read leaves the kept entries as they
    // were.
    auto shared = ShareColumnProperties(*Table(name), Jet3(), Utf8ToText(name));
    if (mShared.size() >= 2) mShared.erase(mShared.begin());
    mShared.emplace_back(name, shared);
    return shared;
}

QueryDetail Connection::Query(std::int32_t id) {
    auto answer = Asking([&](IJetReading& r) { return r.Query(QueryRequest{id}); });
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
    return Asking([&](IJetReading& r) { return r.Records(RecordsRequest{table, columns}); }).Cursor;
}

bool Connection::NextBatch(std::uint32_t cursor, std::size_t columns, std::vector<Variant>& out, std::size_t& rowsOut,
                           bool first) {
    rowsOut = 0;
    // With BatchRows at 500 the first batch asks for 32 rows and later ones for 500; with
    // BatchRows at 10 each asks for 10.
    const std::uint32_t rows =
        first ? std::min<std::uint32_t>(mOptions.BatchRows, kFirstBatchRows) : mOptions.BatchRows;
    Asking([&](IJetReading& r) { r.Next(NextRequest{cursor, rows}, mBatch); });
    // A width other than the caller's would shift values into the wrong columns, so it is refused.
    // An empty batch has nothing to shift and passes.
    if (mBatch.Rows > 0 && mBatch.Columns != columns) {
        out.clear();
        Damaged(u"the reader sent a malformed answer");
    }
    // The values go from the batch into the Variants of the last batch. A text changes places
    // with the Variant's: the Variant takes the units, the slot its room for the next batch.
    const std::size_t n = static_cast<std::size_t>(mBatch.Rows) * mBatch.Columns;
    // Row r, column c lands at r * columns + c: with 5 columns, row 2, column 3 is out[13].
    out.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        BatchValue& v = mBatch.Values[i];
        if (v.Tag == kText) {
            out[i].TextToFill().swap(v.Units);
        } else {
            AssignVariant(WireValueView{v.Tag, v.Int, v.Real, v.Bytes}, out[i]);
        }
    }
    rowsOut = mBatch.Rows;
    // The last batch may still carry rows, so callers must use rowsOut even when this returns
    // false.
    return !mBatch.Done;
}

void Connection::CloseCursor(std::uint32_t cursor) {
    // Letting a cursor go raises nothing: on a closed connection it is a no-op, and failures of
    // the reading are swallowed, so cleanup code can call it while another error is under way.
    if (mClosed) return;
    try {
        mReading->Close(CloseRequest{cursor});
    } catch (...) {
    }
}

}  // namespace morvane::jetsource
