#pragma once
// The saved queries of the Jet schema source: their type, and the fields and parameters their
// rows resolve to (the tables and saved queries they read, looked up through the connection).

#include <cstdint>
#include <memory>
#include <optional>
#include <set>

#include "generator/SchemaSource.h"
#include "jet/JetConnection.h"

namespace morvane::jetsource {

// DAO's query type from MSysObjects.Flags.
[[nodiscard]] QueryType QueryTypeOf(std::int32_t flags);

class JetQueryDef : public IQueryDef {
public:
    JetQueryDef(std::shared_ptr<Connection> conn, jetwire::CatalogEntry entry)
        : mConn(std::move(conn)), mEntry(std::move(entry)), mName(Utf8ToText(mEntry.Name)) {}
    Text Name() override { return mName; }
    QueryType Type() override { return QueryTypeOf(mEntry.Flags); }
    FieldList Fields() override;
    ParameterList Parameters() override;
    bool IsSystemObject() override { return (static_cast<std::uint32_t>(mEntry.Flags) & 0x80000002u) != 0; }

private:
    const QueryShape& Shape();
    std::shared_ptr<Connection> mConn;
    jetwire::CatalogEntry mEntry;
    Text mName;
    std::optional<QueryShape> mShape;
};

}  // namespace morvane::jetsource
