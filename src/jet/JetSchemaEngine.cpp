#include "jet/JetSchemaEngine.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <deque>
#include <map>
#include <optional>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "jet/JetProtocol.h"
#include "jet/JetQueryShape.h"
#include "jet/JetReaderProcess.h"
#include "text/Err.h"

namespace morvane {

namespace {

using namespace jetwire;

const Text kSource = u"JetSchemaEngine";

// Jet column types and DAO's field types where they differ.
int DaoType(int jetType) {
    switch (jetType) {
    case 0x10: return 20;   // decimal
    case 0x12: return 4;    // complex column: a long id
    case 0x13: return 16;   // big integer
    default: return jetType;  // 1..12 and 15 are the same numbers
    }
}

Variant ToVariant(const WireValue& v) {
    switch (v.Tag) {
    case kText: return Variant(Utf8ToText(v.Bytes));
    case kInt: return Variant(v.Int);
    case kDouble: return Variant(v.Real);
    case kCurrency: return Variant(CurrencyValue{v.Int});
    case kDate: return Variant(DateValue{v.Real});
    case kBool: return Variant(v.Int != 0);
    case kBinary: {
        // A byte array read as text, the way Basic turns one into a string.
        Text t;
        for (std::size_t i = 0; i < v.Bytes.size(); i += 2) {
            unsigned lo = static_cast<unsigned char>(v.Bytes[i]);
            unsigned hi = i + 1 < v.Bytes.size() ? static_cast<unsigned char>(v.Bytes[i + 1]) : 0;
            t.push_back(static_cast<char16_t>(lo | (hi << 8)));
        }
        return Variant(std::move(t));
    }
    case kNull: break;
    }
    return Variant();
}

class ValueProperty : public IProperty {
public:
    ValueProperty(Text name, Variant value) : mName(std::move(name)), mValue(std::move(value)) {}
    Text Name() override { return mName; }
    Variant Value() override { return mValue; }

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

private:
    Text mName;
    std::int32_t mNumber;
};

struct ColumnInfo {
    Column Wire;
    Text Name;
    std::vector<WireProperty> Stored;
};

struct TableDetail {
    std::uint32_t Rows = 0;
    std::vector<WireProperty> Own;
    std::vector<ColumnInfo> Columns;
};

// One open database: the reader process and what it has told so far.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(Text path, std::string absolute, const JetEngineOptions& options, std::string readerPath)
        : mPath(std::move(path)), mAbsolute(std::move(absolute)), mOptions(options),
          mReader(std::move(readerPath), JetReaderLimits{options.WatchdogSeconds, options.AddressSpaceBytes, 16 * 1024}) {}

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
        std::string answer;
        if (!mReader.Exchange(request.Frame().substr(4), answer)) ReaderFailed();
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
        return answer.substr(1);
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
        mReader.Stop();
    }

    const std::vector<CatalogEntry>& Catalog() const { return mCatalog; }
    bool Jet3() const { return mVersion == 0; }

    const TableDetail& Table(const std::string& name) {
        auto it = mTables.find(name);
        if (it != mTables.end()) return it->second;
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
        return mTables.emplace(name, std::move(d)).first->second;
    }

    struct QueryDetail {
        std::vector<QueryDefRow> Rows;
        std::vector<WireProperty> Own;
    };

    const QueryDetail& Query(std::int32_t id) {
        auto it = mQueries.find(id);
        if (it != mQueries.end()) return it->second;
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
        return mQueries.emplace(id, std::move(q)).first->second;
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
    bool NextBatch(std::uint32_t cursor, std::size_t columns, std::deque<std::vector<Variant>>& out) {
        Writer w;
        w.U8(kNext).U32(cursor).U32(mOptions.BatchRows);
        std::string a = Ask(w);
        Reader r(a);
        bool done = r.U8() != 0;
        std::uint32_t rows = r.U32();
        std::uint32_t cols = r.U32();
        if (r.Failed() || (rows > 0 && cols != columns) || (cols > 0 && rows > r.Remaining() / cols)) Malformed();
        for (std::uint32_t i = 0; i < rows && !r.Failed(); ++i) {
            std::vector<Variant> row;
            row.reserve(cols);
            for (std::uint32_t c = 0; c < cols; ++c) row.push_back(ToVariant(r.Value()));
            out.push_back(std::move(row));
        }
        if (r.Failed() || !r.AtEnd()) Malformed();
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
    std::map<std::string, TableDetail> mTables;
    std::map<std::int32_t, QueryDetail> mQueries;
};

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

PropertyList FieldProperties(const Connection& conn, const ColumnInfo& c, std::size_t ordinal, const Text& table,
                             const Variant* value) {
    const int type = c.Wire.Type;
    std::int64_t attributes = c.Wire.Fixed ? 1 : 2;
    if (c.Wire.AutoNumber) attributes |= 16;
    std::int64_t size = c.Wire.Size;
    if (type == 10) size = conn.Jet3() ? c.Wire.Size : c.Wire.Size / 2;
    else if (type == 1) size = 1;
    else if (type == 11 || type == 12) size = 0;
    PropertyList props;
    if (value)
        props.push_back(std::make_shared<ValueProperty>(u"Value", *value));
    else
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

class JetRecordset : public IRecordset {
public:
    JetRecordset(std::shared_ptr<Connection> conn, std::string table, Text tableName)
        : mConn(std::move(conn)), mTable(std::move(table)), mTableName(std::move(tableName)) {
        mDetail = &mConn->Table(mTable);
        mCursor = mConn->OpenCursor(mTable);
        Fill();
    }
    ~JetRecordset() override { mConn->CloseCursor(mCursor); }

    bool IsEOF() override { return mRows.empty(); }
    void MoveNext() override {
        if (mRows.empty()) Raise(jeterr::NoCurrentRecord, kSource, u"No current record.");
        mRows.pop_front();
        if (mRows.empty()) Fill();
    }
    FieldList Fields() override {
        if (mRows.empty()) Raise(jeterr::NoCurrentRecord, kSource, u"No current record.");
        FieldList out;
        const auto& row = mRows.front();
        for (std::size_t i = 0; i < mDetail->Columns.size(); ++i) {
            const ColumnInfo& c = mDetail->Columns[i];
            out.push_back(std::make_shared<JetField>(c.Name, FieldProperties(*mConn, c, i, mTableName, &row[i]), row[i]));
        }
        return out;
    }

private:
    void Fill() {
        while (mRows.empty() && mMore) mMore = mConn->NextBatch(mCursor, mDetail->Columns.size(), mRows);
    }
    std::shared_ptr<Connection> mConn;
    std::string mTable;
    Text mTableName;
    const TableDetail* mDetail = nullptr;
    std::uint32_t mCursor = 0;
    bool mMore = true;
    std::deque<std::vector<Variant>> mRows;
};

class JetTableDef : public ITableDef {
public:
    JetTableDef(std::shared_ptr<Connection> conn, CatalogEntry entry)
        : mConn(std::move(conn)), mEntry(std::move(entry)), mName(Utf8ToText(mEntry.Name)) {}
    Text Name() override { return mName; }
    FieldList Fields() override {
        const TableDetail& d = mConn->Table(mEntry.Name);
        FieldList out;
        for (std::size_t i = 0; i < d.Columns.size(); ++i)
            out.push_back(std::make_shared<JetField>(d.Columns[i].Name, FieldProperties(*mConn, d.Columns[i], i, mName, nullptr), std::nullopt));
        return out;
    }
    PropertyList Properties() override {
        const TableDetail& d = mConn->Table(mEntry.Name);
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
    const auto& detail = conn.Query(entry.Id);
    Text headings;
    for (const auto& p : detail.Own)
        if (CompareNoCase(Utf8ToText(p.Name), u"ColumnHeadings") == 0 && p.Value.Tag == kText)
            headings = Utf8ToText(p.Value.Bytes);
    InputFieldsFn fieldsOf = [&](const Text& name) { return conn.FieldsOf(name, visiting); };
    return BuildQueryShape(QueryTypeOf(entry.Flags), detail.Rows, headings, fieldsOf);
}

std::optional<std::vector<Text>> Connection::FieldsOf(const Text& name, std::set<Text>& visiting) {
    for (const auto& e : mCatalog) {
        if (CompareNoCase(Utf8ToText(e.Name), name) != 0) continue;
        if (e.Type == 1) {
            std::vector<Text> out;
            for (const auto& c : Table(e.Name).Columns) out.push_back(c.Name);
            return out;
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
    ~JetDatabase() override { mConn->Close(); }

    TableDefList TableDefs() override { return Sorted<ITableDef, JetTableDef>([](std::int32_t t) { return IsTableType(t); }); }
    QueryDefList QueryDefs() override { return Sorted<IQueryDef, JetQueryDef>([](std::int32_t t) { return t == 5; }); }
    void Close() override { mConn->Close(); }

private:
    template <class I, class C, class Pred>
    std::vector<std::shared_ptr<I>> Sorted(Pred pred) {
        std::vector<const CatalogEntry*> entries;
        for (const auto& e : mConn->Catalog())
            if (pred(e.Type)) entries.push_back(&e);
        std::stable_sort(entries.begin(), entries.end(), [](const CatalogEntry* a, const CatalogEntry* b) {
            return JetNameOrder(Utf8ToText(a->Name), Utf8ToText(b->Name)) < 0;
        });
        std::vector<std::shared_ptr<I>> out;
        for (const auto* e : entries) out.push_back(std::make_shared<C>(mConn, *e));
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
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

Text JetSchemaEngine::DefaultReaderPath() {
    if (const char* env = std::getenv("MORVANE_JET_READER"); env && *env) return Utf8ToText(env);
    return Utf8ToText(ExeDirectory() + "/morvane-jet-reader");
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
