#include "jet/JetSchemaEngine.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "jet/JetProtocol.h"
#include "jet/JetQueryShape.h"
#include "jet/JetReaderProcess.h"
#include "jet/ReaderLocation.h"
#include "text/Err.h"

namespace morvane {

namespace {

using namespace jetwire;

const Text kSource = u"JetSchemaEngine";
constexpr std::uint32_t kFirstBatchRows = 32;

// Jet column types and DAO's field types where they differ.
int DaoType(int jetType) {
    switch (jetType) {
    case 0x10: return 20;   // decimal
    case 0x12: return 4;    // complex column: a long id
    case 0x13: return 16;   // big integer
    default: return jetType;  // 1..12 and 15 are the same numbers
    }
}

// A byte array read as text, the way Basic turns one into a string.
Text BinaryText(std::string_view bytes) {
    Text t;
    t.reserve((bytes.size() + 1) / 2);
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        unsigned lo = static_cast<unsigned char>(bytes[i]);
        unsigned hi = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
        t.push_back(static_cast<char16_t>(lo | (hi << 8)));
    }
    return t;
}

Variant ToVariant(const WireValue& v) {
    switch (v.Tag) {
    case kText: return Variant(Utf8ToText(v.Bytes));
    case kInt: return Variant(v.Int);
    case kDouble: return Variant(v.Real);
    case kCurrency: return Variant(CurrencyValue{v.Int});
    case kDate: return Variant(DateValue{v.Real});
    case kBool: return Variant(v.Int != 0);
    case kBinary: return Variant(BinaryText(v.Bytes));
    case kNull: break;
    }
    return Variant();
}

// One value of a record straight from the answer, as Reader::Value and ToVariant would give
// it, without the copy in between.
Variant ReadVariant(Reader& r) {
    const std::uint8_t tag = r.U8();
    switch (tag) {
    case kNull: return Variant();
    case kInt: return Variant(r.I64());
    case kDouble: return Variant(r.F64());
    case kCurrency: return Variant(CurrencyValue{r.I64()});
    case kDate: return Variant(DateValue{r.F64()});
    case kBool: return Variant(r.I64() != 0);
    case kText: return Variant(Utf8ToText(r.StrView()));
    case kBinary: return Variant(BinaryText(r.StrView()));
    default: break;
    }
    r.Invalidate();
    return Variant();
}

class ValueProperty : public IProperty {
public:
    ValueProperty(Text name, Variant value) : mName(std::move(name)), mValue(std::move(value)) {}
    Text Name() override { return mName; }
    Variant Value() override { return mValue; }
    [[nodiscard]] bool IsInvariant() const override { return true; }

private:
    Text mName;
    Variant mValue;
};

// A property whose reading fails, as the Value of a definition's field does.
class FailingProperty : public IProperty {
public:
    FailingProperty(Text name, std::int32_t number) : mName(std::move(name)), mNumber(number) {}
    Text Name() override { return mName; }
    Variant Value() override { Raise(mNumber, kSource); }
    [[nodiscard]] bool IsInvariant() const override { return true; }

private:
    Text mName;
    std::int32_t mNumber;
};

struct ColumnInfo {
    Column Wire;
    Text Name;
    std::vector<WireProperty> Stored;
};

// The property objects of a table's columns, built once and shared by the definition's fields
// and by the fields of every record: per column, the failing Value of the definition's field,
// and every property after Value (the built-in ones, then the stored ones).
struct SharedColumns {
    std::vector<std::shared_ptr<IProperty>> DefinitionValue;
    std::vector<PropertyList> AfterValue;
};

struct TableDetail {
    std::uint32_t Rows = 0;
    std::vector<WireProperty> Own;
    std::vector<ColumnInfo> Columns;
};

// Builds the properties every field of the table's columns shares.
std::shared_ptr<const SharedColumns> ShareColumnProperties(const TableDetail& detail, bool jet3, const Text& table);

// One open database: the reader process and what it has told so far.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(Text path, std::string absolute, const JetEngineOptions& options, std::string readerPath)
        : mPath(std::move(path)), mAbsolute(std::move(absolute)), mOptions(options),
          mReader(std::move(readerPath), JetReaderLimits{options.WatchdogSeconds, options.AddressSpaceBytes, 16 * 1024},
                  options.ReaderBackend.empty() ? std::vector<std::string>{}
                                                : std::vector<std::string>{"--backend=" + options.ReaderBackend}) {}

    const Text& Path() const { return mPath; }
    const JetEngineOptions& Options() const { return mOptions; }

    [[noreturn]] void Damaged(const Text& why) {
        Raise(jeterr::UnrecognizedFormat, kSource,
              u"The database file '" + mPath + u"' is damaged or not supported: " + why + u".");
    }

    [[noreturn]] void ReaderFailed() {
        switch (mReader.Fault()) {
        case JetReaderFault::Timeout:
            Damaged(u"reading it made no progress for " + NumberText(mOptions.WatchdogSeconds) +
                    u" seconds (timeout)");
        case JetReaderFault::MemoryLimit: Damaged(u"reading it went past the memory limit");
        case JetReaderFault::Malformed: Damaged(u"the reader sent a malformed answer");
        case JetReaderFault::StartFailed:
            Raise(jeterr::UnrecognizedFormat, kSource,
                  u"The database file '" + mPath + u"' cannot be read: the reader program could not be started.");
        default: Damaged(u"the reader ended while reading it");
        }
    }

    // One request; the answer after its kOk byte, or a failure raised.
    std::string Ask(const Writer& request) {
        if (mClosed) Raise(errc::ObjectNotSet, kSource, u"The database '" + mPath + u"' is closed.");
        DropAhead();
        if (!mReader.Send(request.Frame().substr(4))) ReaderFailed();
        return Await();
    }

    // Asks for the cursor's next batch without waiting: the reader reads it while this side
    // works through the last one. A reader that cannot be asked fails at the next request.
    void AskAhead(std::uint32_t cursor, std::uint32_t rows) {
        if (mClosed || mAhead) return;
        Writer w;
        w.U8(kNext).U32(cursor).U32(rows);
        if (!mReader.Send(w.Frame().substr(4))) return;
        mAhead = true;
        mAheadCursor = cursor;
    }

    // Before any other request: the answer asked ahead is taken in and kept for its cursor.
    void DropAhead() {
        if (!mAhead) return;
        mAhead = false;
        std::string answer;
        if (!mReader.Receive(answer)) ReaderFailed();
        mKept[mAheadCursor] = std::move(answer);
    }

    // The answer to the oldest request, after its kOk byte, or a failure raised.
    std::string Await() {
        std::string answer;
        if (!mReader.Receive(answer)) ReaderFailed();
        return std::string(Payload(answer));
    }

    // The same into a buffer that keeps its room from one answer to the next.
    std::string_view AwaitInto(std::string& buffer) {
        if (!mReader.Receive(buffer)) ReaderFailed();
        return Payload(buffer);
    }

    // An answer after its kOk byte, or its failure raised.
    std::string_view Payload(const std::string& answer) {
        if (answer.empty()) Damaged(u"the reader sent an empty answer");
        if (static_cast<std::uint8_t>(answer[0]) == kFailed) {
            Reader r(std::string_view(answer).substr(1));
            auto kind = static_cast<FailureKind>(r.U8());
            Text message = Utf8ToText(r.Str());
            switch (kind) {
            case FailureKind::Password: Raise(errc::NotValidPassword, kSource);
            case FailureKind::Encrypted: Damaged(u"it is encrypted");
            case FailureKind::OutOfMemory: Damaged(u"reading it went past the memory limit");
            case FailureKind::NotJet: Damaged(u"it is not a Jet database file (" + message + u")");
            case FailureKind::NotFound:
                Raise(jeterr::CouldNotFindFile, kSource, u"Could not find '" + message + u"' in '" + mPath + u"'.");
            default: Damaged(message);
            }
        }
        if (static_cast<std::uint8_t>(answer[0]) != kOk) Damaged(u"the reader sent a malformed answer");
        return std::string_view(answer).substr(1);
    }

    [[noreturn]] void Malformed() {
        mReader.Stop();
        Damaged(u"the reader sent a malformed answer");
    }

    void Open() {
        if (!mReader.Start()) ReaderFailed();
        Writer w;
        w.U8(kOpen).Str(mAbsolute);
        std::string a = Ask(w);
        Reader r(a);
        mVersion = r.U8();
        if (r.Failed()) Malformed();
        Writer c;
        c.U8(kCatalog);
        std::string cat = Ask(c);
        Reader rc(cat);
        std::uint32_t n = rc.Count(4 * 4 + 2);
        for (std::uint32_t i = 0; i < n && !rc.Failed(); ++i) {
            CatalogEntry e;
            e.Name = rc.Str();
            e.Id = rc.I32();
            e.Type = rc.I32();
            e.Flags = rc.I32();
            e.DateCreate = rc.Value();
            e.DateUpdate = rc.Value();
            e.Connect = rc.Str();
            e.Database = rc.Str();
            e.ForeignName = rc.Str();
            mCatalog.push_back(std::move(e));
        }
        if (rc.Failed() || !rc.AtEnd()) Malformed();
    }

    void Close() {
        mClosed = true;
        mAhead = false;  // Stop takes every answer still due
        mKept.clear();
        mReader.Stop();
    }

    const std::vector<CatalogEntry>& Catalog() const { return mCatalog; }
    bool Jet3() const { return mVersion == 0; }

    // A table's details. Only the last few tables keep theirs here (a walk goes table by
    // table); what is handed out holds what it uses.
    std::shared_ptr<const TableDetail> Table(const std::string& name) {
        for (const auto& [table, detail] : mTables)
            if (table == name) return detail;
        Writer w;
        w.U8(kTable).Str(name);
        std::string a = Ask(w);
        Reader r(a);
        TableDetail d;
        d.Rows = r.U32();
        std::uint32_t blocks = r.Count(8);
        std::vector<WireBlock> bl(blocks);
        for (auto& b : bl) {
            b.Name = r.Str();
            b.Properties = r.Props();
        }
        std::uint32_t cols = r.Count(4 + 1 + 4 + 1 + 1 + 4 + 4);
        for (std::uint32_t i = 0; i < cols && !r.Failed(); ++i) {
            ColumnInfo c;
            c.Wire.Name = r.Str();
            c.Wire.Type = r.U8();
            c.Wire.Size = r.I32();
            c.Wire.Fixed = r.U8();
            c.Wire.AutoNumber = r.U8();
            c.Wire.Precision = r.I32();
            c.Wire.Scale = r.I32();
            c.Name = Utf8ToText(c.Wire.Name);
            d.Columns.push_back(std::move(c));
        }
        if (r.Failed() || !r.AtEnd()) Malformed();
        // The object's own block has an empty name (or the object's); the others are columns.
        for (auto& b : bl) {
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

    // The shared properties of a table's columns. Only the last few tables keep theirs here
    // (a walk goes table by table); the fields and records handed out hold what they use.
    std::shared_ptr<const SharedColumns> Shared(const std::string& name) {
        for (const auto& [table, shared] : mShared)
            if (table == name) return shared;
        auto shared = ShareColumnProperties(*Table(name), Jet3(), Utf8ToText(name));
        if (mShared.size() >= 2) mShared.erase(mShared.begin());
        mShared.emplace_back(name, shared);
        return shared;
    }

    struct QueryDetail {
        std::vector<QueryDefRow> Rows;
        std::vector<WireProperty> Own;
    };

    // A query's rows, asked for each time (its shape is kept by its definition).
    QueryDetail Query(std::int32_t id) {
        Writer w;
        w.U8(kQuery).I32(id);
        std::string a = Ask(w);
        Reader r(a);
        QueryDetail q;
        std::uint32_t n = r.Count(4 * 6);
        for (std::uint32_t i = 0; i < n && !r.Failed(); ++i) {
            QueryDefRow row;
            row.Attribute = r.I32();
            row.Flag = r.I32();
            row.Expression = Utf8ToText(r.Str());
            row.Name1 = Utf8ToText(r.Str());
            row.Name2 = Utf8ToText(r.Str());
            row.Order = r.Str();
            q.Rows.push_back(std::move(row));
        }
        q.Own = r.Props();
        if (r.Failed() || !r.AtEnd()) Malformed();
        return q;
    }

    std::uint32_t OpenCursor(const std::string& table) {
        Writer w;
        w.U8(kRecords).Str(table);
        std::string a = Ask(w);
        Reader r(a);
        std::uint32_t id = r.U32();
        if (r.Failed() || !r.AtEnd()) Malformed();
        return id;
    }

    // The next batch of records; false when it is the last.
    // The first batch of a cursor is small, so that the generator can start on it soon; the
    // next one is asked for ahead.
    // The values land row after row in out (emptied first, its room kept); rows says how many.
    bool NextBatch(std::uint32_t cursor, std::size_t columns, std::vector<Variant>& out, std::size_t& rowsOut, bool first) {
        out.clear();
        rowsOut = 0;
        std::string_view a;
        if (mClosed) Raise(errc::ObjectNotSet, kSource, u"The database '" + mPath + u"' is closed.");
        if (mAhead && mAheadCursor == cursor) {
            mAhead = false;
            a = AwaitInto(mBatchAnswer);
        } else if (auto kept = mKept.find(cursor); kept != mKept.end()) {
            mBatchAnswer = std::move(kept->second);
            mKept.erase(kept);
            a = Payload(mBatchAnswer);
        } else {
            Writer w;
            w.U8(kNext).U32(cursor).U32(first ? std::min<std::uint32_t>(mOptions.BatchRows, kFirstBatchRows) : mOptions.BatchRows);
            DropAhead();
            if (!mReader.Send(w.Frame().substr(4))) ReaderFailed();
            a = AwaitInto(mBatchAnswer);
        }
        Reader r(a);
        bool done = r.U8() != 0;
        std::uint32_t rows = r.U32();
        std::uint32_t cols = r.U32();
        if (r.Failed() || (rows > 0 && cols != columns) || (cols > 0 && rows > r.Remaining() / cols)) Malformed();
        out.reserve(static_cast<std::size_t>(rows) * cols);
        for (std::uint32_t i = 0; i < rows && !r.Failed(); ++i) {
            for (std::uint32_t c = 0; c < cols; ++c) out.push_back(ReadVariant(r));
        }
        if (r.Failed() || !r.AtEnd()) {
            out.clear();
            Malformed();
        }
        rowsOut = rows;
        if (!done) AskAhead(cursor, mOptions.BatchRows);
        return !done;
    }

    void CloseCursor(std::uint32_t cursor) {
        if (mClosed || !mReader.Running()) return;
        Writer w;
        w.U8(kClose).U32(cursor);
        try {
            (void)Ask(w);
        } catch (...) {
        }
        mKept.erase(cursor);
    }

    // Fields of a table or saved query by name, for the query shapes; nothing when unknown.
    std::optional<std::vector<Text>> FieldsOf(const Text& name, std::set<Text>& visiting);

private:
    Text mPath;
    std::string mAbsolute;
    JetEngineOptions mOptions;
    JetReaderProcess mReader;
    std::uint8_t mVersion = 0;
    bool mClosed = false;
    std::vector<CatalogEntry> mCatalog;
    std::vector<std::pair<std::string, std::shared_ptr<const TableDetail>>> mTables;
    std::unordered_map<std::string, std::vector<Text>> mColumnNames;  // of the tables queries read
    std::unordered_map<Text, std::size_t> mByFoldedName;  // catalog index by CaseFold(name)
    bool mAhead = false;            // a kNext asked ahead awaits its answer
    std::uint32_t mAheadCursor = 0;
    std::vector<std::pair<std::string, std::shared_ptr<const SharedColumns>>> mShared;
    std::map<std::uint32_t, std::string> mKept;  // answers asked ahead, taken in early, by cursor
    std::string mBatchAnswer;                   // the last batch of records as it came
};

// Entries with other codes stay out of TableDefs; code 5 is the one QueryDefs picks.
bool IsTableType(std::int32_t type) { return type == 1 || type == 4 || type == 6; }

QueryType QueryTypeOf(std::int32_t flags) {
    switch (flags & 0xF0) {
    case 16: return QueryType::Crosstab;
    case 32: return QueryType::Delete;
    case 48: return QueryType::Update;
    case 64: return QueryType::Append;
    case 80: return QueryType::MakeTable;
    case 96: return QueryType::DataDefinition;
    case 112: return QueryType::PassThrough;
    case 128: return QueryType::Union;
    default: return QueryType::Select;
    }
}

const WireProperty* FindStored(const std::vector<WireProperty>& props, const char* name) {
    for (const auto& p : props)
        if (CompareNoCase(Utf8ToText(p.Name), T(name)) == 0) return &p;
    return nullptr;
}

Variant StoredOr(const std::vector<WireProperty>& props, const char* name, Variant fallback) {
    const WireProperty* p = FindStored(props, name);
    return p ? ToVariant(p->Value) : fallback;
}

// Built-in names first, then the stored properties not among them, in stored order.
void AppendStored(PropertyList& list, const std::vector<WireProperty>& stored) {
    for (const auto& p : stored) {
        Text name = Utf8ToText(p.Name);
        bool taken = std::any_of(list.begin(), list.end(),
                                 [&](const std::shared_ptr<IProperty>& q) { return CompareNoCase(q->Name(), name) == 0; });
        if (!taken) list.push_back(std::make_shared<ValueProperty>(std::move(name), ToVariant(p.Value)));
    }
}

std::shared_ptr<const SharedColumns> ShareColumnProperties(const TableDetail& detail, bool jet3, const Text& table) {
    auto shared = std::make_shared<SharedColumns>();
    shared->DefinitionValue.reserve(detail.Columns.size());
    shared->AfterValue.reserve(detail.Columns.size());
    for (std::size_t ordinal = 0; ordinal < detail.Columns.size(); ++ordinal) {
        const ColumnInfo& c = detail.Columns[ordinal];
        const int type = c.Wire.Type;
        std::int64_t attributes = c.Wire.Fixed ? 1 : 2;
        if (c.Wire.AutoNumber) attributes |= 16;
        std::int64_t size = c.Wire.Size;
        if (type == 10) size = jet3 ? c.Wire.Size : c.Wire.Size / 2;
        else if (type == 1) size = 1;
        else if (type == 11 || type == 12) size = 0;
        // The list as a definition's field has it; a record's field puts its value first.
        PropertyList props;
        props.push_back(std::make_shared<FailingProperty>(u"Value", errc::InvalidOperation));
        props.push_back(std::make_shared<ValueProperty>(u"Attributes", Variant(attributes)));
        props.push_back(std::make_shared<ValueProperty>(u"CollatingOrder", Variant(1033)));
        props.push_back(std::make_shared<ValueProperty>(u"Type", Variant(DaoType(type))));
        props.push_back(std::make_shared<ValueProperty>(u"Name", Variant(c.Name)));
        props.push_back(std::make_shared<ValueProperty>(u"OrdinalPosition", Variant(static_cast<std::int64_t>(ordinal))));
        props.push_back(std::make_shared<ValueProperty>(u"Size", Variant(size)));
        props.push_back(std::make_shared<ValueProperty>(u"SourceField", Variant(c.Name)));
        props.push_back(std::make_shared<ValueProperty>(u"SourceTable", Variant(table)));
        props.push_back(std::make_shared<ValueProperty>(u"DefaultValue", StoredOr(c.Stored, "DefaultValue", Variant(Text()))));
        props.push_back(std::make_shared<ValueProperty>(u"ValidationRule", StoredOr(c.Stored, "ValidationRule", Variant(Text()))));
        props.push_back(std::make_shared<ValueProperty>(u"ValidationText", StoredOr(c.Stored, "ValidationText", Variant(Text()))));
        props.push_back(std::make_shared<ValueProperty>(u"Required", StoredOr(c.Stored, "Required", Variant(false))));
        props.push_back(std::make_shared<ValueProperty>(u"AllowZeroLength", StoredOr(c.Stored, "AllowZeroLength", Variant(false))));
        AppendStored(props, c.Stored);
        shared->DefinitionValue.push_back(props.front());
        shared->AfterValue.emplace_back(props.begin() + 1, props.end());
    }
    return shared;
}

// The properties of a column's field: its Value first, then the column's shared ones.
PropertyList FieldProperties(const PropertyList& afterValue, std::shared_ptr<IProperty> value) {
    PropertyList props;
    props.reserve(1 + afterValue.size());
    props.push_back(std::move(value));
    props.insert(props.end(), afterValue.begin(), afterValue.end());
    return props;
}

class JetField : public IField {
public:
    JetField(Text name, PropertyList props, std::optional<Variant> value)
        : mName(std::move(name)), mProps(std::move(props)), mValue(std::move(value)) {}
    Text Name() override { return mName; }
    Variant Value() override {
        if (!mValue) Raise(errc::InvalidOperation, kSource);
        return *mValue;
    }
    PropertyList Properties() override { return mProps; }

private:
    Text mName;
    PropertyList mProps;
    std::optional<Variant> mValue;
};

// One record as its fields show it, made when the record's fields are first asked for. The
// fields and their Value properties live inside it; what they hand out shares its lifetime.
class RecordSnapshot : public std::enable_shared_from_this<RecordSnapshot> {
public:
    class ValueOf final : public IProperty {
    public:
        explicit ValueOf(const Variant& value) : mValue(value) {}
        Text Name() override { return u"Value"; }
        Variant Value() override { return mValue; }
        // It does not change, but every record has a new one: nothing is gained by keeping it.
        [[nodiscard]] bool IsInvariant() const override { return false; }

    private:
        const Variant& mValue;
    };

    class Field final : public IField {
    public:
        Field(RecordSnapshot& owner, const ColumnInfo& column, const PropertyList& afterValue, const Variant& value)
            : mOwner(owner), mColumn(column), mAfterValue(afterValue), mValue(value), mValueProperty(value) {}
        Text Name() override { return mColumn.Name; }
        Variant Value() override { return mValue; }
        PropertyList Properties() override {
            return FieldProperties(mAfterValue, std::shared_ptr<IProperty>(mOwner.shared_from_this(), &mValueProperty));
        }

    private:
        RecordSnapshot& mOwner;
        const ColumnInfo& mColumn;
        const PropertyList& mAfterValue;
        const Variant& mValue;
        ValueOf mValueProperty;
    };

    RecordSnapshot(std::shared_ptr<Connection> conn, std::shared_ptr<const TableDetail> detail,
                   std::shared_ptr<const SharedColumns> shared)
        : mConn(std::move(conn)), mDetail(std::move(detail)), mShared(std::move(shared)), mValues(mDetail->Columns.size()) {
        mFields.reserve(mDetail->Columns.size());
        for (std::size_t i = 0; i < mDetail->Columns.size(); ++i)
            mFields.emplace_back(*this, mDetail->Columns[i], mShared->AfterValue[i], mValues[i]);
    }

    // Takes the values of the next record (moved from values). Only for a snapshot of which
    // nothing is held outside, so that nobody sees its values change.
    void Load(Variant* values) {
        for (std::size_t i = 0; i < mValues.size(); ++i) mValues[i] = std::move(values[i]);
    }
    RecordSnapshot(const RecordSnapshot&) = delete;
    RecordSnapshot& operator=(const RecordSnapshot&) = delete;

    FieldList Fields() {
        const auto self = shared_from_this();
        FieldList out;
        out.reserve(mFields.size());
        for (auto& f : mFields) out.push_back(std::shared_ptr<IField>(self, &f));
        return out;
    }

private:
    std::shared_ptr<Connection> mConn;
    std::shared_ptr<const TableDetail> mDetail;
    std::shared_ptr<const SharedColumns> mShared;
    std::vector<Variant> mValues;
    std::vector<Field> mFields;
};

class JetRecordset : public IRecordset {
public:
    JetRecordset(std::shared_ptr<Connection> conn, std::string table, Text tableName)
        : mConn(std::move(conn)), mTable(std::move(table)), mTableName(std::move(tableName)) {
        mDetail = mConn->Table(mTable);
        mShared = mConn->Shared(mTable);
        mCursor = mConn->OpenCursor(mTable);
        Fill();
    }
    ~JetRecordset() override { mConn->CloseCursor(mCursor); }

    bool IsEOF() override { return mRow >= mRows; }
    void MoveNext() override {
        if (mRow >= mRows) Raise(jeterr::NoCurrentRecord, kSource, u"No current record.");
        mSpare = std::move(mCurrent);
        ++mRow;
        if (mRow >= mRows) Fill();
    }
    FieldList Fields() override {
        if (mRow >= mRows) Raise(jeterr::NoCurrentRecord, kSource, u"No current record.");
        // The record's values move into its snapshot; later calls for the same record give
        // the same fields. The last record's snapshot is used again when nothing of it is held.
        if (!mCurrent) {
            if (mSpare && mSpare.use_count() == 1) {
                mCurrent = std::move(mSpare);
            } else {
                mCurrent = std::make_shared<RecordSnapshot>(mConn, mDetail, mShared);
            }
            mCurrent->Load(mBatch.data() + mRow * mDetail->Columns.size());
        }
        return mCurrent->Fields();
    }

private:
    void Fill() {
        mRow = 0;
        mRows = 0;
        while (mRows == 0 && mMore) {
            mMore = mConn->NextBatch(mCursor, mDetail->Columns.size(), mBatch, mRows, mFirst);
            mFirst = false;
        }
    }
    std::shared_ptr<Connection> mConn;
    std::string mTable;
    Text mTableName;
    std::shared_ptr<const TableDetail> mDetail;
    std::shared_ptr<const SharedColumns> mShared;
    std::uint32_t mCursor = 0;
    bool mMore = true;
    bool mFirst = true;
    std::vector<Variant> mBatch;  // the records of the batch, row after row
    std::size_t mRows = 0;        // in the batch
    std::size_t mRow = 0;         // the current one
    std::shared_ptr<RecordSnapshot> mCurrent;
    std::shared_ptr<RecordSnapshot> mSpare;
};

class JetTableDef : public ITableDef {
public:
    JetTableDef(std::shared_ptr<Connection> conn, CatalogEntry entry)
        : mConn(std::move(conn)), mEntry(std::move(entry)), mName(Utf8ToText(mEntry.Name)) {}
    Text Name() override { return mName; }
    FieldList Fields() override {
        const auto detail = mConn->Table(mEntry.Name);
        const TableDetail& d = *detail;
        const auto shared = mConn->Shared(mEntry.Name);
        FieldList out;
        for (std::size_t i = 0; i < d.Columns.size(); ++i)
            out.push_back(std::make_shared<JetField>(d.Columns[i].Name, FieldProperties(shared->AfterValue[i], shared->DefinitionValue[i]),
                                                     std::nullopt));
        return out;
    }
    PropertyList Properties() override {
        const auto detail = mConn->Table(mEntry.Name);
        const TableDetail& d = *detail;
        std::int64_t attributes = 0;
        const auto flags = static_cast<std::uint32_t>(mEntry.Flags);
        if ((flags & 0x80000000u) || (flags & 0x2u)) attributes |= 0x80000002LL;
        if (flags & 0x8u) attributes |= 1;
        if (mEntry.Type == 6) attributes |= 0x40000000LL;
        if (mEntry.Type == 4) attributes |= 0x20000000LL;
        if (attributes & 0x80000000LL) attributes -= 0x100000000LL;  // DAO's Long
        PropertyList props;
        props.push_back(std::make_shared<ValueProperty>(u"Name", Variant(mName)));
        props.push_back(std::make_shared<ValueProperty>(u"Updatable", Variant(mEntry.Type == 1)));
        props.push_back(std::make_shared<ValueProperty>(u"DateCreated", ToVariant(mEntry.DateCreate)));
        props.push_back(std::make_shared<ValueProperty>(u"LastUpdated", ToVariant(mEntry.DateUpdate)));
        props.push_back(std::make_shared<ValueProperty>(u"Connect", Variant(Utf8ToText(mEntry.Connect))));
        props.push_back(std::make_shared<ValueProperty>(u"Attributes", Variant(attributes)));
        props.push_back(std::make_shared<ValueProperty>(u"SourceTableName", Variant(Utf8ToText(mEntry.ForeignName))));
        props.push_back(std::make_shared<ValueProperty>(
            u"RecordCount", Variant(mEntry.Type == 1 ? static_cast<std::int64_t>(d.Rows) : std::int64_t{-1})));
        props.push_back(std::make_shared<ValueProperty>(u"ValidationRule", StoredOr(d.Own, "ValidationRule", Variant(Text()))));
        props.push_back(std::make_shared<ValueProperty>(u"ValidationText", StoredOr(d.Own, "ValidationText", Variant(Text()))));
        AppendStored(props, d.Own);
        return props;
    }
    std::unique_ptr<IRecordset> OpenRecordset(int, int) override {
        return std::make_unique<JetRecordset>(mConn, mEntry.Name, mName);
    }

private:
    std::shared_ptr<Connection> mConn;
    CatalogEntry mEntry;
    Text mName;
};

class JetParameter : public IParameter {
public:
    explicit JetParameter(Text name) : mName(std::move(name)) {}
    Text Name() override { return mName; }

private:
    Text mName;
};

QueryShape ShapeOf(Connection& conn, const CatalogEntry& entry, std::set<Text>& visiting) {
    const auto detail = conn.Query(entry.Id);
    Text headings;
    for (const auto& p : detail.Own)
        if (CompareNoCase(Utf8ToText(p.Name), u"ColumnHeadings") == 0 && p.Value.Tag == kText)
            headings = Utf8ToText(p.Value.Bytes);
    InputFieldsFn fieldsOf = [&](const Text& name) { return conn.FieldsOf(name, visiting); };
    return BuildQueryShape(QueryTypeOf(entry.Flags), detail.Rows, headings, fieldsOf);
}

std::optional<std::vector<Text>> Connection::FieldsOf(const Text& name, std::set<Text>& visiting) {
    if (mByFoldedName.empty()) {
        // The first entry of each name without letter case, as a walk in catalog order finds it.
        for (std::size_t i = 0; i < mCatalog.size(); ++i) mByFoldedName.emplace(CaseFold(Utf8ToText(mCatalog[i].Name)), i);
    }
    if (auto found = mByFoldedName.find(CaseFold(name)); found != mByFoldedName.end()) {
        const CatalogEntry& e = mCatalog[found->second];
        if (e.Type == 1) {
            auto known = mColumnNames.find(e.Name);
            if (known == mColumnNames.end()) {
                std::vector<Text> names;
                for (const auto& c : Table(e.Name)->Columns) names.push_back(c.Name);
                known = mColumnNames.emplace(e.Name, std::move(names)).first;
            }
            return known->second;
        }
        if (e.Type == 5) {
            Text key = CaseFold(name);
            if (visiting.count(key)) return std::nullopt;  // a cycle of saved queries
            visiting.insert(key);
            QueryShape shape = ShapeOf(*this, e, visiting);
            visiting.erase(key);
            return shape.Fields;
        }
        return std::nullopt;  // linked: the fields lie in another file
    }
    return std::nullopt;
}

class JetQueryDef : public IQueryDef {
public:
    JetQueryDef(std::shared_ptr<Connection> conn, CatalogEntry entry)
        : mConn(std::move(conn)), mEntry(std::move(entry)), mName(Utf8ToText(mEntry.Name)) {}
    Text Name() override { return mName; }
    QueryType Type() override { return QueryTypeOf(mEntry.Flags); }
    FieldList Fields() override {
        FieldList out;
        for (const auto& f : Shape().Fields) {
            PropertyList props;
            props.push_back(std::make_shared<FailingProperty>(u"Value", errc::InvalidOperation));
            props.push_back(std::make_shared<ValueProperty>(u"Name", Variant(f)));
            out.push_back(std::make_shared<JetField>(f, std::move(props), std::nullopt));
        }
        return out;
    }
    ParameterList Parameters() override {
        ParameterList out;
        for (const auto& p : Shape().Parameters) out.push_back(std::make_shared<JetParameter>(p));
        return out;
    }

private:
    const QueryShape& Shape() {
        if (!mShape) {
            std::set<Text> visiting{CaseFold(mName)};
            mShape = ShapeOf(*mConn, mEntry, visiting);
        }
        return *mShape;
    }
    std::shared_ptr<Connection> mConn;
    CatalogEntry mEntry;
    Text mName;
    std::optional<QueryShape> mShape;
};

class JetDatabase : public IDatabase {
public:
    explicit JetDatabase(std::shared_ptr<Connection> conn) : mConn(std::move(conn)) {}
    // Close() may have run before this, so Connection::Close has to accept a second call.
    ~JetDatabase() override { mConn->Close(); }

    TableDefList TableDefs() override { return Sorted<ITableDef, JetTableDef>([](std::int32_t t) { return IsTableType(t); }); }
    QueryDefList QueryDefs() override { return Sorted<IQueryDef, JetQueryDef>([](std::int32_t t) { return t == 5; }); }
    void Close() override { mConn->Close(); }

private:
    template <class I, class C, class Pred>
    std::vector<std::shared_ptr<I>> Sorted(Pred pred) {
        std::vector<std::pair<Text, const CatalogEntry*>> entries;
        for (const auto& e : mConn->Catalog())
            if (pred(e.Type)) entries.emplace_back(Utf8ToText(e.Name), &e);
        std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
            return JetNameOrder(a.first, b.first) < 0;
        });
        std::vector<std::shared_ptr<I>> out;
        out.reserve(entries.size());
        for (const auto& e : entries) out.push_back(std::make_shared<C>(mConn, *e.second));
        return out;
    }
    std::shared_ptr<Connection> mConn;
};

std::string ExeDirectory() {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string p(buf, static_cast<std::size_t>(n));
    auto slash = p.rfind('/');
    return slash == std::string::npos ? std::string(".") : p.substr(0, slash);
}

}  // namespace

int JetNameOrder(TextView a, TextView b) {
    // Jet's general sort order, approximated by Unicode simple case folding; names equal
    // without case keep a fixed order by their stored units.
    int c = CompareNoCase(a, b);
    if (c != 0) return c;
    // "ABC" and "abc" tie above, then 'A' (0x41) sorts before 'a' (0x61), giving -1. Zero is left
    // for identical names.
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

Text JetSchemaEngine::DefaultReaderPath() {
    // A variable that is set but empty counts as not set.
    if (const char* env = std::getenv("MORVANE_JET_READER"); env && *env) return Utf8ToText(env);
    return Utf8ToText(LocateJetReader(ExeDirectory()).PathToUse().string());
}

JetSchemaEngine::JetSchemaEngine(JetEngineOptions options) : mOptions(std::move(options)) {}

std::shared_ptr<IDatabase> JetSchemaEngine::OpenDatabase(const Text& path) {
    const std::string utf8 = TextToUtf8(path);
    // Opened without blocking (a FIFO would block a plain open) and looked at through the
    // descriptor, so that what is checked is what is there.
    const int fd = utf8.empty() ? -1 : ::open(utf8.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int err = errno;
        if (utf8.empty() || err == ENOENT || err == ENOTDIR)
            Raise(jeterr::CouldNotFindFile, kSource, u"Could not find file '" + path + u"'.");
        Raise(jeterr::CannotOpen, kSource,
              u"The database file '" + path + u"' cannot be opened: " + Utf8ToText(std::strerror(err)) + u".");
    }
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!regular)
        Raise(jeterr::UnrecognizedFormat, kSource,
              u"The database file '" + path + u"' is not supported: it is not a regular file.");
    char resolved[PATH_MAX];
    if (!::realpath(utf8.c_str(), resolved))
        Raise(jeterr::CouldNotFindFile, kSource, u"Could not find file '" + path + u"'.");
    Text reader = mOptions.ReaderPath.empty() ? DefaultReaderPath() : mOptions.ReaderPath;
    auto conn = std::make_shared<Connection>(path, std::string(resolved), mOptions, TextToUtf8(reader));
    conn->Open();
    return std::make_shared<JetDatabase>(std::move(conn));
}

}  // namespace morvane
