/*
 * Reads the same database bytes by two routes into Snapshot objects and lists where the results
 * differ. ThroughLibmdb sends encoded requests to a JetFileSession and decodes the answers, while
 * ThroughDecoder calls the decoder classes directly and converts their output to the same wire
 * types. Both pick their tables with the same helper, so the lists are comparable. Failures travel
 * as strings, empty for success, and a table's failure stays with that table while the others are
 * still read. Differences then compares the two results, first sorting both sides wherever the
 * decoder met overflow rows.
 */
#include "Snapshot.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "jet/reading/JetMessages.h"
#include "jet/decoder/JetDecodeError.h"
#include "jet/decoder/JetTableDef.h"
#include "jet/decoder/JetFile.h"
#include "jet/decoder/JetRows.h"
#include "jet/decoder/JetTableDef.h"
#include "jet/reading/WireValues.h"
#include "jet/reading/JetFileSession.h"
#include "jet/reading/WireValues.h"

namespace morvane::decodertest {

using namespace jetwire;

namespace {

constexpr std::int32_t kTableType = 1;

// "" for kOk, else the failure as "kind: text".
std::string FailureOf(const std::string& answer) {
    // Checked first because the status byte is read from answer[0]. This text has no colon, so
    // Differences takes the whole of it as the failure kind.
    if (answer.empty()) return "empty answer";
    if (static_cast<std::uint8_t>(answer[0]) == kOk) return {};
    Reader r(std::string_view(answer).substr(1));
    const int kind = r.U8();
    return std::to_string(kind) + ": " + r.Str();
}

// The first table entry of each name, as the reader's lookup finds it; only tables with their
// own definition (type 1) have columns and rows.
std::vector<const CatalogEntry*> Tables(const std::vector<CatalogEntry>& catalog) {
    // The result points into catalog, so the vector must not grow, be reordered or be destroyed
    // while the pointers are in use.
    std::vector<const CatalogEntry*> out;
    std::set<std::string> seen;
    for (const auto& e : catalog) {
        if (e.Type != 1 && e.Type != 4 && e.Type != 6) continue;
        // Types 4 and 6 claim a name too, although they are not returned: if "A" appears first
        // with type 6 and later with type 1, no table "A" is listed.
        if (!seen.insert(e.Name).second) continue;
        if (e.Type == kTableType) out.push_back(&e);
    }
    return out;
}

// Tags must match before the payload counts, so an integer 1 and a true Boolean are different
// values.
bool SameValue(const WireValue& a, const WireValue& b) {
    if (a.Tag != b.Tag) return false;
    switch (a.Tag) {
    case kInt:
    case kCurrency:
    case kBool: return a.Int == b.Int;
    case kDouble:
    // Compares bits rather than numbers: a NaN equals an identical NaN, which == would deny, while
    // 0.0 and -0.0 count as different.
    case kDate: return std::memcmp(&a.Real, &b.Real, sizeof a.Real) == 0;
    case kText:
    case kBinary: return a.Bytes == b.Bytes;
    case kNull: return true;
    }
    return false;
}

// Wording for difference messages only. Text is cut to 60 bytes but its full length is given, and
// std::to_string rounds doubles to six decimals, so equality is left to SameValue.
std::string Show(const WireValue& v) {
    switch (v.Tag) {
    case kNull: return "Null";
    case kInt: return "int " + std::to_string(v.Int);
    case kCurrency: return "currency " + std::to_string(v.Int);
    case kBool: return v.Int ? "True" : "False";
    case kDouble: return "double " + std::to_string(v.Real);
    case kDate: return "date " + std::to_string(v.Real);
    case kText: return "text \"" + v.Bytes.substr(0, 60) + "\" (" + std::to_string(v.Bytes.size()) + " bytes)";
    case kBinary: return "binary (" + std::to_string(v.Bytes.size()) + " bytes)";
    }
    return "?";
}

}  // namespace

// Binary mode keeps the bytes unchanged on platforms that translate line endings. A file that
// cannot be opened gives an empty string, not an exception.
std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A failure while opening or listing the catalog ends the snapshot early with no tables. A later
// failure is stored in the table concerned, and the loop goes on to the next one.
Snapshot ThroughLibmdb(const std::string& bytes) {
    Snapshot s;
    jetreader::JetFileSession session;
    s.Failure = FailureOf(session.OpenBuffer(bytes));
    if (!s.Failure.empty()) return s;
    // Each request through the reader's own codec; an answer that does not decode is a failure.
    auto ask = [&](const Request& request, auto& answer) -> std::string {
        const std::string payload = session.Handle(EncodeRequest(request));
        std::string failure = FailureOf(payload);
        // The body is decoded only after the status says success, because a failure answer carries
        // a kind and a text instead.
        if (failure.empty() && !DecodeAnswer(OpenEnvelope(payload).Body, answer)) failure = "answer does not parse";
        return failure;
    };
    CatalogAnswer catalog;
    s.Failure = ask(CatalogRequest{}, catalog);
    if (!s.Failure.empty()) return s;
    // Moved into the snapshot before Tables runs, so that the entry pointers refer to the vector
    // that stays in place during the loop.
    s.Catalog = std::move(catalog.Entries);
    for (const CatalogEntry* e : Tables(s.Catalog)) {
        TableSnapshot t;
        t.Name = e->Name;
        TableAnswer table;
        t.Failure = ask(TableRequest{e->Name}, table);
        if (t.Failure.empty()) {
            t.NumRows = table.Rows;
            t.Columns = std::move(table.Columns);
            RecordsAnswer records;
            t.Failure = ask(RecordsRequest{e->Name, ""}, records);  // no column mask: every column
            // Fetches batches until one is marked done or something fails. Rows from earlier
            // batches are kept when a later one fails, so a damaged table can have both rows and a
            // failure.
            for (bool done = false; !done && t.Failure.empty();) {
                NextAnswer batch;
                t.Failure = ask(NextRequest{records.Cursor, 100000}, batch);
                if (!t.Failure.empty()) break;
                done = batch.Done;
                Reader values(batch.Values);
                // The values form one flat run, row after row: 2 rows of 3 columns are 6
                // consecutive values. Checking Failed on each pass stops a row count larger than
                // the data from adding rows without end.
                for (std::uint32_t k = 0; k < batch.Rows && !values.Failed(); ++k) {
                    std::vector<WireValue> row(batch.Columns);
                    for (auto& v : row) v = values.Value();
                    t.Rows.push_back(std::move(row));
                }
                // Setting the failure also ends the outer loop, even if the batch was not marked
                // done.
                if (values.Failed()) t.Failure = "answer does not parse";
            }
        }
        s.Tables.push_back(std::move(t));
    }
    return s;
}

namespace {

// Translates decoder errors into the FailureKind numbers that the session's answers are compared
// by. Damaged and TooLarge share one number, so Differences cannot tell them apart by kind.
std::string KindText(jetdecoder::DecodeErrorKind k) {
    switch (k) {
    case jetdecoder::DecodeErrorKind::NotJet: return std::to_string(static_cast<int>(FailureKind::NotJet));
    case jetdecoder::DecodeErrorKind::Encrypted: return std::to_string(static_cast<int>(FailureKind::Encrypted));
    case jetdecoder::DecodeErrorKind::Password: return std::to_string(static_cast<int>(FailureKind::Password));
    case jetdecoder::DecodeErrorKind::Damaged:
    case jetdecoder::DecodeErrorKind::TooLarge: return std::to_string(static_cast<int>(FailureKind::Damaged));
    }
    return "?";
}

// Reads every row of a table as the reader sends it.
std::size_t ReadRows(const jetdecoder::JetFile& file, const jetdecoder::TableDef& def,
                     std::vector<std::vector<WireValue>>& rows) {
    // Rows are appended as they are read. If an exception interrupts the loop, the caller keeps
    // the rows read so far but gets no overflow count.
    jetdecoder::RowCursor cursor(file, def);
    std::vector<jetdecoder::Field> fields;
    while (cursor.Next(fields)) {
        std::vector<WireValue> row;
        row.reserve(fields.size());
        // Fields and columns are matched by position, so def must be the definition the cursor was
        // created with.
        for (std::size_t i = 0; i < fields.size(); ++i)
            row.push_back(jetreader::ToWireValue(file, def.Columns[i], fields[i], def.Name));
        rows.push_back(std::move(row));
    }
    return cursor.OverflowRows();
}

// Ignores case and returns the first match, or -1 if the column is absent. Callers have to test
// for -1 before using the result as an index.
int ColumnIndex(const jetdecoder::TableDef& t, const char* name) {
    for (std::size_t i = 0; i < t.Columns.size(); ++i)
        if (strcasecmp(t.Columns[i].Name.c_str(), name) == 0) return static_cast<int>(i);
    return -1;
}

}  // namespace

// Opens the file, reads the catalog as an ordinary table, then reads each listed table. An error
// in the first two stages fails the whole snapshot, whereas the loop over tables catches errors
// one table at a time.
Snapshot ThroughDecoder(const std::string& bytes) {
    Snapshot s;
    std::unique_ptr<jetdecoder::JetFile> file;
    // Kept parallel to s.Catalog: each catalog row pushes exactly one entry to both, and the table
    // loop relies on equal indexes.
    std::vector<std::string> lvProps;  // by catalog index
    try {
        file = std::make_unique<jetdecoder::JetFile>(bytes);
        // A password is reported by the decoder as a property of an opened file, not as an
        // exception here, so the failure string is built by hand in the same "kind: text" form.
        if (file->HasPassword()) {
            s.Failure = std::to_string(static_cast<int>(FailureKind::Password)) + ": database password set";
            return s;
        }
        const jetdecoder::TableDef objects = jetdecoder::ReadTableDef(*file, "MSysObjects", 2);
        std::vector<std::vector<WireValue>> rows;
        s.CatalogOverflowRows = ReadRows(*file, objects, rows);
        const int cId = ColumnIndex(objects, "Id"), cName = ColumnIndex(objects, "Name"),
                  cType = ColumnIndex(objects, "Type"), cFlags = ColumnIndex(objects, "Flags"),
                  cCreate = ColumnIndex(objects, "DateCreate"), cUpdate = ColumnIndex(objects, "DateUpdate"),
                  cConnect = ColumnIndex(objects, "Connect"), cDatabase = ColumnIndex(objects, "Database"),
                  cForeign = ColumnIndex(objects, "ForeignName"), cLv = ColumnIndex(objects, "LvProp");
        // Only these three columns are required. The others may be absent, in which case the
        // helpers below turn index -1 into 0 or an empty string.
        if (cId < 0 || cName < 0 || cType < 0) jetdecoder::ThrowDamaged("catalog columns missing");
        auto asInt = [](const std::vector<WireValue>& row, int c) -> std::int64_t {
            if (c < 0) return 0;
            const WireValue& v = row[c];
            // Any other tag, Null included, reads as 0, so a row with a Null Type is later passed
            // over by Tables.
            return v.Tag == kInt || v.Tag == kBool || v.Tag == kCurrency ? v.Int : 0;
        };
        auto asText = [](const std::vector<WireValue>& row, int c) {
            if (c < 0) return std::string();
            const WireValue& v = row[c];
            return v.Tag == kText || v.Tag == kBinary ? v.Bytes : std::string();
        };
        for (const auto& row : rows) {
            CatalogEntry e;
            e.Name = asText(row, cName);
            e.Id = static_cast<std::int32_t>(asInt(row, cId));
            e.Type = static_cast<std::int32_t>(asInt(row, cType));
            e.Flags = static_cast<std::int32_t>(asInt(row, cFlags));
            // Dates keep their full wire value instead of going through a helper, so that a Null
            // or an unexpected tag still shows up in the comparison.
            e.DateCreate = cCreate < 0 ? WireValue{} : row[cCreate];
            e.DateUpdate = cUpdate < 0 ? WireValue{} : row[cUpdate];
            e.Connect = asText(row, cConnect);
            e.Database = asText(row, cDatabase);
            e.ForeignName = asText(row, cForeign);
            s.Catalog.push_back(std::move(e));
            lvProps.push_back(asText(row, cLv));
        }
    } catch (const jetdecoder::DecodeError& e) {
        s.Failure = KindText(e.Kind()) + ": " + e.what();
        return s;
    }
    for (const CatalogEntry* e : Tables(s.Catalog)) {
        TableSnapshot t;
        t.Name = e->Name;
        // The stored properties, parsed as the reader parses them before the definition.
        std::vector<WireBlock> blocks;
        // The pointer difference recovers the entry's catalog index, which is valid because Tables
        // returns pointers into s.Catalog. On failure the table is still recorded, without columns
        // or rows, so that it is not taken for a missing one.
        if (!jetreader::ParseLvProp(lvProps[static_cast<std::size_t>(e - s.Catalog.data())], file->IsJet3(), blocks)) {
            t.Failure = std::to_string(static_cast<int>(FailureKind::Damaged)) + ": stored properties of " + e->Name;
            s.Tables.push_back(std::move(t));
            continue;
        }
        try {
            // Only the low 24 bits of the Id locate the definition. The cast to unsigned comes
            // first so that negative Ids mask cleanly: -2147483606 is 0x8000002A and gives 42.
            const jetdecoder::TableDef def =
                jetdecoder::ReadTableDef(*file, e->Name, static_cast<std::uint32_t>(e->Id) & 0x00FFFFFF);
            t.NumRows = def.NumRows;
            for (const auto& c : def.Columns)
                t.Columns.push_back({c.Name, c.Type, c.Size, static_cast<std::uint8_t>(c.Fixed),
                                     static_cast<std::uint8_t>(c.LongAuto || c.GuidAuto), c.Precision, c.Scale});
            // Comes after the row count and columns are stored, so damage found in the rows still
            // leaves the definition available for comparison.
            t.OverflowRows = ReadRows(*file, def, t.Rows);
        } catch (const jetdecoder::DecodeError& err) {
            t.Failure = KindText(err.Kind()) + ": " + err.what();
        }
        s.Tables.push_back(std::move(t));
    }
    return s;
}

namespace {

// The encoded bytes serve as a sort key. Their order need not follow numeric or alphabetical
// order; it only has to be the same for both snapshots.
std::string Key(const WireValue& v) {
    Writer w;
    w.Value(v);
    return w.Payload();
}
std::string Key(const std::vector<WireValue>& row) {
    std::string k;
    for (const auto& v : row) k += Key(v);
    return k;
}
std::string Key(const CatalogEntry& e) { return EncodeAnswer(CatalogAnswer{{e}}); }
template <class T>
void SortByKey(std::vector<T>& v) {
    std::stable_sort(v.begin(), v.end(), [](const T& x, const T& y) { return Key(x) < Key(y); });
}

}  // namespace

// Returns at most limit lines, empty when nothing differs. Differences of order explained by
// overflow rows go to known, if given, and are not counted as differences.
std::vector<std::string> Differences(const Snapshot& libmdbIn, const Snapshot& ownIn, std::vector<std::string>* known,
                                     std::size_t limit) {
    // Works on copies because the sorting below reorders catalog entries and rows.
    Snapshot a = libmdbIn, b = ownIn;
    auto note = [&](const std::string& line) {
        if (known) known->push_back(line);
    };
    // The decoder's overflow count alone decides, but both sides are sorted. Without overflow rows
    // the order must match exactly.
    if (b.CatalogOverflowRows > 0) {
        std::vector<CatalogEntry> x = a.Catalog, y = b.Catalog;
        SortByKey(x);
        SortByKey(y);
        bool sameOrder = true;
        // Compares the original order before the sorted copies replace it. Only the common length
        // is checked, since a difference in size is reported further down.
        for (std::size_t i = 0; i < std::min(a.Catalog.size(), b.Catalog.size()); ++i)
            sameOrder = sameOrder && Key(a.Catalog[i]) == Key(b.Catalog[i]);
        if (!sameOrder) note("catalog: other order (overflow rows)");
        a.Catalog = std::move(x);
        b.Catalog = std::move(y);
    }
    for (auto& x : a.Tables) {
        const auto found =
            std::find_if(b.Tables.begin(), b.Tables.end(), [&](const TableSnapshot& t) { return t.Name == x.Name; });
        // A table missing here is skipped silently and reported by the comparison loop below.
        if (found == b.Tables.end()) continue;
        auto& y = *found;
        // Same treatment for each table: rows 3, 1, 2 against 1, 2, 3 give a note, then both sort
        // alike and yield no difference.
        if (y.OverflowRows > 0) {
            bool sameOrder = true;
            for (std::size_t r = 0; r < std::min(x.Rows.size(), y.Rows.size()); ++r)
                sameOrder = sameOrder && Key(x.Rows[r]) == Key(y.Rows[r]);
            if (!sameOrder) note("table " + x.Name + ": other row order (overflow rows)");
            SortByKey(x.Rows);
            SortByKey(y.Rows);
        }
    }
    std::vector<std::string> out;
    auto add = [&](const std::string& line) {
        // Lines beyond the limit are dropped while the comparison runs on. The notes in known are
        // not limited.
        if (out.size() < limit) out.push_back(line);
    };
    // Keeps the part before the colon, so two routes that fail for the same reason in different
    // words still agree. Two successes compare as empty strings.
    auto kind = [](const std::string& f) { return f.substr(0, f.find(':')); };
    if (kind(a.Failure) != kind(b.Failure)) add("open: libmdb \"" + a.Failure + "\", own \"" + b.Failure + "\"");
    if (a.Catalog.size() != b.Catalog.size())
        add("catalog: libmdb " + std::to_string(a.Catalog.size()) + " entries, own " +
            std::to_string(b.Catalog.size()));
    // Entries are paired by position, so one extra entry near the start can make the entries after
    // it differ as well.
    for (std::size_t i = 0; i < std::min(a.Catalog.size(), b.Catalog.size()); ++i) {
        const auto &x = a.Catalog[i], &y = b.Catalog[i];
        if (x.Name != y.Name || x.Id != y.Id || x.Type != y.Type || x.Flags != y.Flags ||
            !SameValue(x.DateCreate, y.DateCreate) || !SameValue(x.DateUpdate, y.DateUpdate) ||
            x.Connect != y.Connect || x.Database != y.Database || x.ForeignName != y.ForeignName)
            add("catalog entry " + std::to_string(i) + ": libmdb " + x.Name + " id " + std::to_string(x.Id) + ", own " +
                y.Name + " id " + std::to_string(y.Id));
    }
    // Names the decoder alone has are not listed one by one. As names are unique within a
    // snapshot, such a table shows either in this count or through another that is missing.
    if (a.Tables.size() != b.Tables.size())
        add("tables: libmdb " + std::to_string(a.Tables.size()) + ", own " + std::to_string(b.Tables.size()));
    for (const auto& x : a.Tables) {
        const auto found =
            std::find_if(b.Tables.begin(), b.Tables.end(), [&](const TableSnapshot& t) { return t.Name == x.Name; });
        if (found == b.Tables.end()) {
            add("table " + x.Name + ": not read by the decoder");
            continue;
        }
        const auto& y = *found;
        const std::string t = "table " + x.Name + ": ";
        // Looser than the check on opening: it matters only whether both routes failed, not with
        // which kind.
        if (x.Failure.empty() != y.Failure.empty()) add(t + "libmdb \"" + x.Failure + "\", own \"" + y.Failure + "\"");
        if (x.NumRows != y.NumRows)
            add(t + "row count libmdb " + std::to_string(x.NumRows) + ", own " + std::to_string(y.NumRows));
        if (x.Columns.size() != y.Columns.size())
            add(t + "libmdb " + std::to_string(x.Columns.size()) + " columns, own " + std::to_string(y.Columns.size()));
        for (std::size_t c = 0; c < std::min(x.Columns.size(), y.Columns.size()); ++c) {
            const auto &p = x.Columns[c], &q = y.Columns[c];
            if (p.Name != q.Name || p.Type != q.Type || p.Size != q.Size || p.Fixed != q.Fixed ||
                p.AutoNumber != q.AutoNumber || p.Precision != q.Precision || p.Scale != q.Scale)
                add(t + "column " + std::to_string(c) + " libmdb " + p.Name + " type " + std::to_string(p.Type) +
                    " size " + std::to_string(p.Size) + " prec " + std::to_string(p.Precision) + " scale " +
                    std::to_string(p.Scale) + " fixed " + std::to_string(p.Fixed) + " auto " +
                    std::to_string(p.AutoNumber) + ", own " + q.Name + " type " + std::to_string(q.Type) + " size " +
                    std::to_string(q.Size) + " prec " + std::to_string(q.Precision) + " scale " +
                    std::to_string(q.Scale) + " fixed " + std::to_string(q.Fixed) + " auto " +
                    std::to_string(q.AutoNumber));
        }
        if (x.Rows.size() != y.Rows.size())
            add(t + "libmdb " + std::to_string(x.Rows.size()) + " rows, own " + std::to_string(y.Rows.size()));
        for (std::size_t r = 0; r < std::min(x.Rows.size(), y.Rows.size()); ++r) {
            // Stops at the shorter row so that neither side is indexed past its end; the width
            // check after the loop reports the rest.
            for (std::size_t c = 0; c < std::min(x.Rows[r].size(), y.Rows[r].size()); ++c)
                if (!SameValue(x.Rows[r][c], y.Rows[r][c]))
                    add(t + "row " + std::to_string(r) + " column " + std::to_string(c) + ": libmdb " +
                        Show(x.Rows[r][c]) + ", own " + Show(y.Rows[r][c]));
            if (x.Rows[r].size() != y.Rows[r].size()) add(t + "row " + std::to_string(r) + " width differs");
        }
    }
    return out;
}

}  // namespace morvane::decodertest
