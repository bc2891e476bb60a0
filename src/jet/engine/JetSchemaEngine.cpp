/*
 * Opens an Access/Jet file and presents its tables and queries as definition lists.
 * JetSchemaEngine checks the file, opens a Connection and wraps it in a JetDatabase, which builds
 * its lists anew from the connection's catalog at each call, in name order. The definitions of one
 * database share its JetObjects, through which a linked table finds the file that holds its
 * columns. Closing or destroying the database closes that shared object.
 */
#include "jet/engine/JetSchemaEngine.h"

#include <algorithm>

#include "jet/engine/JetConnection.h"
#include "jet/engine/JetObjects.h"
#include "jet/engine/JetProperties.h"
#include "jet/engine/JetQueryDefs.h"
#include "jet/engine/JetRecordset.h"
#include "jet/engine/JetValues.h"
#include "jet/engine/JetDatabaseFile.h"
#include "jet/format/JetCatalog.h"
#include "text/Err.h"

namespace morvane {

namespace {

using namespace jetwire;
using namespace jetsource;

bool IsTableType(std::int32_t type) {
    namespace objtype = jetformat::objtype;
    return type == objtype::kTable || type == objtype::kLinkedOdbc || type == objtype::kLinked;
}

// Holds its own copy of the catalog entry, so it does not lean on the catalog once the list is
// built.
class JetTableDef : public ITableDef {
public:
    JetTableDef(std::shared_ptr<JetObjects> objects, CatalogEntry entry)
        : mObjects(std::move(objects)),
          mConn(mObjects->Main()),
          mEntry(std::move(entry)),
          mName(Utf8ToText(mEntry.Name)) {}
    Text Name() override { return mName; }
    FieldList Fields() override {
        // A linked table's columns lie in its linked file (none when it cannot be followed).
        const std::optional<TableSource> source = mObjects->SourceOf(mEntry);
        if (!source) return {};
        return DefinitionFields(source->Conn->Table(source->Table), source->Conn->Shared(source->Table));
    }
    // Unlike Fields, this does not follow a link: the properties come from the entry and table
    // detail in the opened file.
    PropertyList Properties() override { return TableProperties(mEntry, mName, *mConn->Table(mEntry.Name)); }
    std::unique_ptr<IRecordset> OpenRecordset(int, int) override {
        return std::make_unique<JetRecordset>(mConn, mEntry.Name, mName);
    }
    // Passing the address of choose is enough, because JetRecordset calls it only inside its
    // constructor and does not keep the pointer.
    std::unique_ptr<IRecordset> OpenRecordsetReading(const ColumnChoice& choose) override {
        return std::make_unique<JetRecordset>(mConn, mEntry.Name, mName, &choose);
    }

private:
    // The order of these members matters: mConn is initialised from mObjects, and mName from
    // mEntry.
    std::shared_ptr<JetObjects> mObjects;
    std::shared_ptr<Connection> mConn;
    CatalogEntry mEntry;
    Text mName;
};

class JetDatabase : public IDatabase {
public:
    explicit JetDatabase(std::shared_ptr<Connection> conn)
        : mConn(std::move(conn)), mObjects(std::make_shared<JetObjects>(mConn)) {}
    ~JetDatabase() override { mObjects->Close(); }

    TableDefList TableDefs() override {
        return Sorted<ITableDef, JetTableDef>([](std::int32_t t) { return IsTableType(t); });
    }
    QueryDefList QueryDefs() override {
        return Sorted<IQueryDef, JetQueryDef>([](std::int32_t t) { return t == jetformat::objtype::kQuery; });
    }
    // The destructor closes mObjects again after this, so JetObjects::Close must bear a second
    // call.
    void Close() override { mObjects->Close(); }
    void SetNotes(ISchemaNotes* notes) override { mObjects->SetNotes(notes); }

private:
    template <class I, class C, class Pred>
    std::vector<std::shared_ptr<I>> Sorted(Pred pred) {
        std::vector<std::pair<Text, const CatalogEntry*>> entries;
        for (const auto& e : mConn->Catalog())
            if (pred(e.Type)) entries.emplace_back(Utf8ToText(e.Name), &e);
        // The engine's own order where the catalog's name index gave it, else its approximation.
        const bool indexed =
            std::all_of(entries.begin(), entries.end(), [](const auto& e) { return e.second->NameOrder >= 0; });
        // A single entry without an index position (NameOrder below 0) puts the whole list on name
        // comparison, since mixing both orders in one sort would be inconsistent.
        std::stable_sort(entries.begin(), entries.end(), [indexed](const auto& a, const auto& b) {
            return indexed ? a.second->NameOrder < b.second->NameOrder : JetNameOrder(a.first, b.first) < 0;
        });
        std::vector<std::shared_ptr<I>> out;
        out.reserve(entries.size());
        for (const auto& e : entries) out.push_back(std::make_shared<C>(mObjects, *e.second));
        return out;
    }
    std::shared_ptr<Connection> mConn;
    std::shared_ptr<JetObjects> mObjects;
};

}  // namespace

int JetNameOrder(TextView a, TextView b) {
    // Jet's general sort order, approximated by Unicode simple case folding; names equal
    // without case keep a fixed order by their stored units.
    int c = CompareNoCase(a, b);
    if (c != 0) return c;
    // "abc" and "ABC" tie above, then compare by stored units: 'A' (65) is below 'a' (97), so
    // "ABC" comes first. Only identical names give 0.
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

JetSchemaEngine::JetSchemaEngine(JetEngineOptions options) : mOptions(std::move(options)) {}

std::shared_ptr<IDatabase> JetSchemaEngine::OpenDatabase(const Text& path) {
    return OpenWithPassword(path, mOptions.Password);
}

std::shared_ptr<IDatabase> JetSchemaEngine::OpenWithPassword(const Text& path, const Secret& password) {
    CheckedDatabase file = CheckDatabase(path);
    // A copy, so that a later OpenDatabase still uses the engine's own password.
    JetEngineOptions options = mOptions;
    options.Password = password;  // shares the one buffer
    auto conn = std::make_shared<Connection>(path, std::move(file), options);
    conn->Open();
    return std::make_shared<JetDatabase>(std::move(conn));
}

}  // namespace morvane
