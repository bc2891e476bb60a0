#pragma once
// The saved queries of the Jet schema source: their type, and the fields and parameters their
// rows resolve to (the tables, linked tables and saved queries they read, looked up through the
// database's objects). What is in doubt about a query is warned once, naming it.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>

#include "generator/SchemaSource.h"
#include "jet/engine/JetConnection.h"
#include "jet/engine/JetQueryShape.h"

namespace morvane::jetsource {

class JetObjects;

// DAO's query type from MSysObjects.Flags.
[[nodiscard]] QueryType QueryTypeOf(std::int32_t flags);

// A saved query's shape, its inputs resolved through the objects; visiting holds the queries
// being shaped (by CaseFold(name)), so that a cycle ends.
[[nodiscard]] QueryShape ShapeOf(JetObjects& objects, const jetwire::CatalogEntry& entry, std::set<Text>& visiting);

class JetQueryDef : public IQueryDef {
public:
    JetQueryDef(std::shared_ptr<JetObjects> objects, jetwire::CatalogEntry entry)
        : mObjects(std::move(objects)), mEntry(std::move(entry)), mName(Utf8ToText(mEntry.Name)) {}
    Text Name() override { return mName; }
    QueryType Type() override { return QueryTypeOf(mEntry.Flags); }
    FieldList Fields() override;
    ParameterList Parameters() override;
    bool IsSystemObject() override { return (static_cast<std::uint32_t>(mEntry.Flags) & 0x80000002u) != 0; }

private:
    const QueryShape& Shape();
    std::shared_ptr<JetObjects> mObjects;
    jetwire::CatalogEntry mEntry;
    Text mName;
    std::optional<QueryShape> mShape;
};

}  // namespace morvane::jetsource
