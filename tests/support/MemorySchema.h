#pragma once
// An in-memory schema source: databases built in code, in which any single read can be made to
// fail with a chosen error record.
//
//   auto db = std::make_shared<MemoryDatabase>();
//   auto& color = db->AddTable(u"tblColor").Description(u"TypeTable of colours");
//   color.AddField(u"lngId");
//   color.AddField(u"strType");
//   color.AddRecord({1, u"Red"});
//   color.FailOpenRecordset = Fault::Always(3011);
//   auto& query = db->AddQuery(u"qryOrders");
//   query.AddField(u"lngOrderId");
//   query.AddParameter(u"[Start Date]");
//   MemoryEngine engine(db);   // opens db for any path
//
// The objects keep the order in which they were added. References returned by the Add...
// functions stay valid while the database lives (the items are held by shared_ptr).

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "generator/GeneratorTrace.h"
#include "generator/SchemaSource.h"
#include "support/Fault.h"

namespace morvane::testkit {

class MemoryProperty final : public IProperty {
public:
    MemoryProperty(Text name, Variant value) : mName(std::move(name)), mValue(std::move(value)) {}
    Text Name() override {
        FailName.Hit();
        return mName;
    }
    Variant Value() override {
        FailValue.Hit();
        return mValue;
    }
    // A property with a failure set may answer differently from one read to the next.
    [[nodiscard]] bool IsInvariant() const override { return !FailName.Error && !FailValue.Error; }
    Fault FailName;
    Fault FailValue;

private:
    Text mName;
    Variant mValue;
};

// Properties of a table or a field, in order.
class MemoryPropertyOwner {
public:
    MemoryProperty& AddProperty(Text name, Variant value) {
        mProperties.push_back(std::make_shared<MemoryProperty>(std::move(name), std::move(value)));
        return *mProperties.back();
    }
    // The usual marker: a "Description" property.
    MemoryProperty& Describe(Text description) { return AddProperty(u"Description", std::move(description)); }
    [[nodiscard]] PropertyList PropertyListCopy() const { return {mProperties.begin(), mProperties.end()}; }
    Fault FailProperties;

private:
    std::vector<std::shared_ptr<MemoryProperty>> mProperties;
};

// A field of a table or query definition (its Value fails with 3219, as a definition's does).
class MemoryField final : public IField, public MemoryPropertyOwner {
public:
    explicit MemoryField(Text name) : mName(std::move(name)) {}
    Text Name() override {
        FailName.Hit();
        return mName;
    }
    Variant Value() override { Raise(errc::InvalidOperation, u"DAO.Field"); }
    PropertyList Properties() override {
        FailProperties.Hit();
        return PropertyListCopy();
    }
    MemoryField& Describe(Text description) {
        MemoryPropertyOwner::Describe(std::move(description));
        return *this;
    }
    [[nodiscard]] const Text& StoredName() const { return mName; }
    Fault FailName;

private:
    Text mName;
};

class MemoryTable;

// One cell of a record: its value and the fault of reading it.
struct MemoryCell {
    Variant Value;
    Fault FailValue;
};

class MemoryTable final : public ITableDef, public MemoryPropertyOwner {
public:
    explicit MemoryTable(Text name) : mName(std::move(name)) {}

    MemoryField& AddField(Text name) {
        mFields.push_back(std::make_shared<MemoryField>(std::move(name)));
        return *mFields.back();
    }
    MemoryTable& Description(Text description) {
        Describe(std::move(description));
        return *this;
    }
    // One value per field, in field order (missing values are Null).
    MemoryTable& AddRecord(std::vector<Variant> values) {
        std::vector<MemoryCell> row;
        for (auto& v : values) row.push_back(MemoryCell{std::move(v), {}});
        mRecords.push_back(std::move(row));
        return *this;
    }
    MemoryCell& Cell(std::size_t record, std::size_t field) {
        auto& row = mRecords.at(record);
        if (row.size() <= field) row.resize(field + 1);
        return row[field];
    }
    MemoryField& FieldAt(std::size_t index) { return *mFields.at(index); }

    Text Name() override {
        FailName.Hit();
        return mName;
    }
    FieldList Fields() override {
        FailFields.Hit();
        if (!WarnOnFields.empty()) TraceWarning(u"MemoryTable.Fields", WarnOnFields);
        return {mFields.begin(), mFields.end()};
    }
    PropertyList Properties() override {
        FailProperties.Hit();
        return PropertyListCopy();
    }
    std::unique_ptr<IRecordset> OpenRecordset(int type, int options) override;
    // A warning the source raises whenever the fields are read (as the engine does for a link
    // it cannot follow); none when empty.
    Text WarnOnFields;
    // Its recordset asks choose for the columns when it offers them; a column left out then
    // fails to be read (3219), as a source that does not send it would.
    std::unique_ptr<IRecordset> OpenRecordsetReading(const ColumnChoice& choose) override;

    Fault FailName;
    Fault FailFields;
    Fault FailOpenRecordset;
    Fault FailEOF;           // the recordset's end test
    Fault FailMoveNext;      // the recordset's move
    Fault FailRecordFields;  // the current record's field walk
    // Whether its recordsets offer their columns (IRecordset::Columns). They do only while no
    // read of the record fields can fail: a fault set on the field walk, a field's name or
    // properties, a property or a cell keeps them to Fields().
    bool OfferColumns = true;
    // What the last OpenRecordset was asked for.
    int LastRecordsetType = -1;
    int LastRecordsetOptions = -1;
    // How many recordsets asked for a choice of columns.
    int ColumnChoices = 0;

private:
    friend class MemoryRecordset;
    Text mName;
    std::vector<std::shared_ptr<MemoryField>> mFields;
    std::vector<std::vector<MemoryCell>> mRecords;
};

class MemoryParameter final : public IParameter {
public:
    explicit MemoryParameter(Text name) : mName(std::move(name)) {}
    Text Name() override {
        FailName.Hit();
        return mName;
    }
    Fault FailName;

private:
    Text mName;
};

class MemoryQuery final : public IQueryDef {
public:
    explicit MemoryQuery(Text name, QueryType type = QueryType::Select) : mName(std::move(name)), mType(type) {}
    MemoryField& AddField(Text name) {
        mFields.push_back(std::make_shared<MemoryField>(std::move(name)));
        return *mFields.back();
    }
    MemoryParameter& AddParameter(Text name) {
        mParameters.push_back(std::make_shared<MemoryParameter>(std::move(name)));
        return *mParameters.back();
    }
    Text Name() override {
        FailName.Hit();
        return mName;
    }
    QueryType Type() override {
        FailType.Hit();
        return mType;
    }
    FieldList Fields() override {
        FailFields.Hit();
        if (!WarnOnFields.empty()) TraceWarning(u"MemoryQuery.Fields", WarnOnFields);
        return {mFields.begin(), mFields.end()};
    }
    // As MemoryTable::WarnOnFields (a crosstab whose columns depend on the data).
    Text WarnOnFields;
    // What IsSystemObject answers (the catalog's system flag).
    bool SystemObject = false;
    bool IsSystemObject() override { return SystemObject; }
    ParameterList Parameters() override {
        FailParameters.Hit();
        return {mParameters.begin(), mParameters.end()};
    }
    Fault FailName;
    Fault FailType;
    Fault FailFields;
    Fault FailParameters;

private:
    Text mName;
    QueryType mType;
    std::vector<std::shared_ptr<MemoryField>> mFields;
    std::vector<std::shared_ptr<MemoryParameter>> mParameters;
};

class MemoryDatabase final : public IDatabase {
public:
    MemoryTable& AddTable(Text name) {
        mTables.push_back(std::make_shared<MemoryTable>(std::move(name)));
        return *mTables.back();
    }
    MemoryQuery& AddQuery(Text name, QueryType type = QueryType::Select) {
        mQueries.push_back(std::make_shared<MemoryQuery>(std::move(name), type));
        return *mQueries.back();
    }
    MemoryTable& TableAt(std::size_t index) { return *mTables.at(index); }
    MemoryQuery& QueryAt(std::size_t index) { return *mQueries.at(index); }

    TableDefList TableDefs() override {
        FailTableDefs.Hit();
        return {mTables.begin(), mTables.end()};
    }
    QueryDefList QueryDefs() override {
        FailQueryDefs.Hit();
        return {mQueries.begin(), mQueries.end()};
    }
    void Close() override {
        ++CloseCount;
        FailClose.Hit();
    }

    Fault FailTableDefs;
    Fault FailQueryDefs;
    Fault FailClose;
    int CloseCount = 0;

private:
    std::vector<std::shared_ptr<MemoryTable>> mTables;
    std::vector<std::shared_ptr<MemoryQuery>> mQueries;
};

// Opens its one database for any path; can fail or give an empty result instead.
class MemoryEngine final : public ISchemaEngine {
public:
    explicit MemoryEngine(std::shared_ptr<MemoryDatabase> database) : mDatabase(std::move(database)) {}
    std::shared_ptr<IDatabase> OpenDatabase(const Text& path) override { return OpenWithPassword(path, Secret()); }
    // With Password set, the open asks for it as a protected file does: 3031 unless it is given.
    std::shared_ptr<IDatabase> OpenWithPassword(const Text& path, const Secret& password) override {
        if (OnOpen) OnOpen();
        OpenedPaths.push_back(path);
        GivenPasswords.emplace_back(password.Utf8());
        FailOpen.Hit();
        if (!WarnOnOpen.empty()) TraceWarning(u"MemoryEngine.OpenDatabase", WarnOnOpen);
        if (!Password.empty() && password.Utf8() != Password) Raise(errc::NotValidPassword, u"JetSchemaEngine");
        if (GiveEmpty) return nullptr;
        return mDatabase;
    }
    Fault FailOpen;
    Text WarnOnOpen;  // a warning raised at every open; none when empty
    bool GiveEmpty = false;
    std::string Password;  // UTF-8; empty: the file has none
    std::vector<Text> OpenedPaths;
    std::vector<std::string> GivenPasswords;  // per open, empty for none
    std::function<void()> OnOpen;             // runs at the start of every open

private:
    std::shared_ptr<MemoryDatabase> mDatabase;
};

}  // namespace morvane::testkit
