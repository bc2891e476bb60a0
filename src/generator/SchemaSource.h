#pragma once
// What the generator reads from a database: table and query definitions, their fields,
// parameters and properties, and the records of a table. Every read may fail with a VbError;
// the generator's own policies decide what a failure costs. Walks keep the source's order.
//
// Implementations: the Jet reader (src/jet) over real database files, and the in-memory source
// of the tests (tests/support), in which any single read can be made to fail.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "generator/Variant.h"
#include "text/Err.h"
#include "text/Secret.h"
#include "text/Text.h"

namespace morvane {

class IProperty {
public:
    virtual ~IProperty() = default;
    [[nodiscard]] virtual Text Name() = 0;
    // May be Null; reading may fail (the caller goes on).
    [[nodiscard]] virtual Variant Value() = 0;
    // True when Name and Value give the same result (the same text and value, or the same
    // failure) every time they are read while this object lives. A caller may then keep what
    // it learnt from this object instead of reading it again. The safe answer is false.
    [[nodiscard]] virtual bool IsInvariant() const { return false; }
};
using PropertyList = std::vector<std::shared_ptr<IProperty>>;

class IField {
public:
    virtual ~IField() = default;
    [[nodiscard]] virtual Text Name() = 0;
    // A field of a recordset: the current record's value (may be Null). A field of a table or
    // query definition has no value: reading it fails (error 3219 "Invalid operation.").
    [[nodiscard]] virtual Variant Value() = 0;
    // For a field of a recordset these include the table field's own properties (its
    // description among them).
    [[nodiscard]] virtual PropertyList Properties() = 0;
};
using FieldList = std::vector<std::shared_ptr<IField>>;

class IParameter {
public:
    virtual ~IParameter() = default;
    [[nodiscard]] virtual Text Name() = 0;
};
using ParameterList = std::vector<std::shared_ptr<IParameter>>;

// One column of a recordset as every record's field in that position shows it (see
// IRecordset::Columns).
struct RecordColumn {
    // The field's Name(), the same for every record; reading it never fails.
    Text Name;
    // True when the field's Properties() begin with a property whose Value() is the field's
    // Value() (DAO's "Value" property); false when they do not hold one.
    bool ValueFirst = false;
    // The rest of the field's Properties(), in order: the same objects for every record while
    // the recordset lives, each of them invariant (IProperty::IsInvariant). Never null.
    const PropertyList* Shared = nullptr;
    // False when the column's values are never texts (numbers, amounts, dates, booleans);
    // true when they can be, or when the source does not know.
    bool TextLike = true;
};
using RecordColumnList = std::vector<RecordColumn>;

// Chooses the columns a reader will read (IRecordset::ColumnValue) before any record is read:
// called once with the recordset's columns and wanted holding true for every one of them; it
// sets to false those it will not read.
using ColumnChoice = std::function<void(const RecordColumnList& columns, std::vector<bool>& wanted)>;

class IRecordset {
public:
    virtual ~IRecordset() = default;
    // True once past the last record (at once for an empty table).
    [[nodiscard]] virtual bool IsEOF() = 0;
    virtual void MoveNext() = 0;
    // The fields of the current record, in column order.
    [[nodiscard]] virtual FieldList Fields() = 0;

    // An optional fast path for a reader that walks every record, giving what Fields() gives
    // without making field and property lists per record. A recordset that offers it returns
    // its columns here (the same list, valid while the recordset lives): every record's
    // Fields() then has one field per column, in this order, whose Name, Properties and Value
    // are those that the column and ColumnValue describe, and none of their reads fails.
    // Null (the default): walk Fields().
    [[nodiscard]] virtual const RecordColumnList* Columns() { return nullptr; }
    // With Columns(): the current record's value in that column, as its field's Value() gives
    // it; valid until the next MoveNext. Fails as Fields() does when there is no current
    // record; without Columns() it fails with 3219 "Invalid operation.".
    [[nodiscard]] virtual const Variant& ColumnValue(std::size_t /*column*/) {
        Raise(errc::InvalidOperation, u"Recordset");
    }
};

inline constexpr int kDbOpenTable = 1;    // table-type recordset: the stored records
inline constexpr int kDbConsistent = 32;  // consistent updates

class ITableDef {
public:
    virtual ~ITableDef() = default;
    [[nodiscard]] virtual Text Name() = 0;
    [[nodiscard]] virtual FieldList Fields() = 0;
    [[nodiscard]] virtual PropertyList Properties() = 0;
    // All records of the table in storage order, or a failure.
    [[nodiscard]] virtual std::unique_ptr<IRecordset> OpenRecordset(int type = kDbOpenTable,
                                                                    int options = kDbConsistent) = 0;
    // The same records as OpenRecordset(kDbOpenTable, kDbConsistent), fails as it does, for a
    // reader that reads them only through the recordset's columns. A recordset that offers
    // its columns (IRecordset::Columns) calls choose with them before the first record and may
    // then leave the columns not chosen unread: their ColumnValue and every record's Fields()
    // fail with 3219 "Invalid operation."; the chosen ones give what they would have given.
    // A recordset without columns never calls it. By default the choice is not asked for.
    [[nodiscard]] virtual std::unique_ptr<IRecordset> OpenRecordsetReading(const ColumnChoice& choose) {
        (void)choose;
        return OpenRecordset(kDbOpenTable, kDbConsistent);
    }
};
using TableDefList = std::vector<std::shared_ptr<ITableDef>>;

// The kinds of saved query, as the engine numbers them.
enum class QueryType : std::int32_t {
    Select = 0,
    Crosstab = 16,
    Delete = 32,
    Update = 48,
    Append = 64,
    MakeTable = 80,
    DataDefinition = 96,
    PassThrough = 112,
    Union = 128,
};

class IQueryDef {
public:
    virtual ~IQueryDef() = default;
    [[nodiscard]] virtual Text Name() = 0;
    [[nodiscard]] virtual QueryType Type() = 0;
    // The result columns.
    [[nodiscard]] virtual FieldList Fields() = 0;
    [[nodiscard]] virtual ParameterList Parameters() = 0;
    // True when the catalog marks the query as the engine's own (the hidden "~sq_..." queries
    // of forms and reports carry the system flag); such a query never qualifies.
    [[nodiscard]] virtual bool IsSystemObject() { return false; }
};
using QueryDefList = std::vector<std::shared_ptr<IQueryDef>>;

// What a schema source says besides what it gives: a doubt about a result (where the module may
// then differ from what the engine gives), and every other file it read (a linked table's).
class ISchemaNotes {
public:
    virtual ~ISchemaNotes() = default;
    // msg names the table or query it concerns ("Query qryX: ...").
    virtual void Warning(const Text& sFunction, const Text& msg) = 0;
    // path: the file read; why: what was read from it.
    virtual void FileRead(const Text& path, const Text& why) = 0;
};

class IDatabase {
public:
    virtual ~IDatabase() = default;
    // Where the notes of later reads go (not owned; null: nowhere). A source with nothing to
    // note ignores it.
    virtual void SetNotes(ISchemaNotes* notes) { (void)notes; }
    // Every table definition, system tables included, in the engine's order.
    [[nodiscard]] virtual TableDefList TableDefs() = 0;
    [[nodiscard]] virtual QueryDefList QueryDefs() = 0;
    // Lets the file go; a failure is ignored by the caller.
    virtual void Close() = 0;
};

class ISchemaEngine {
public:
    virtual ~ISchemaEngine() = default;
    // Opens the database file at path, or fails with an error record whose description names
    // the file and the cause. An empty result also counts as failure for the caller.
    [[nodiscard]] virtual std::shared_ptr<IDatabase> OpenDatabase(const Text& path) = 0;
    // The same for a file protected by a database password (DAO's ";PWD=" connect argument):
    // a wrong or missing one fails with 3031 "Not a valid password."; a file without a password
    // ignores one given. A source that knows no passwords opens as OpenDatabase does.
    [[nodiscard]] virtual std::shared_ptr<IDatabase> OpenWithPassword(const Text& path, const Secret& password) {
        static_cast<void>(password);
        return OpenDatabase(path);
    }
};

}  // namespace morvane
