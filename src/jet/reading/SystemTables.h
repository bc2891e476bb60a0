#pragma once
// The two system tables the reader reads itself: the catalog (MSysObjects, with each object's
// stored properties kept raw) and the rows of the saved queries (MSysQueries).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "jet/reading/JetProtocol.h"
#include "jet/reading/JetBackend.h"

namespace morvane::jetreader {

struct Catalog {
    std::vector<jetwire::CatalogEntry> Entries;  // in stored order
    std::vector<std::string> LvProps;            // raw LvProp of each entry
};

// Throws DamagedFile when MSysObjects cannot be read or lacks Id, Name or Type.
[[nodiscard]] Catalog ReadCatalog(IJetBackend& backend, bool jet3);

// The MSysQueries rows of every saved query, by ObjectId, packed: a query's texts in one
// string, its rows as their numbers and the sizes of their texts (the rows are kept for the
// whole walk over the queries, and as plain rows they were the largest part of a run's memory).
class StoredQueries {
public:
    void Add(std::int32_t id, const jetwire::QueryRow& row);
    // Gives back the room the adding left.
    void Settle();
    // The rows of the query in stored order; none when it has none.
    [[nodiscard]] std::vector<jetwire::QueryRow> Rows(std::int32_t id) const;

private:
    struct Packed {
        std::int32_t Attribute = 0;
        std::int32_t Flag = 0;
        std::uint32_t Sizes[4] = {};  // Expression, Name1, Name2, Order
    };
    struct Query {
        std::string Texts;
        std::vector<Packed> Rows;
    };
    std::map<std::int32_t, Query> mQueries;
};

// The rows of every saved query in stored order; none when the file has no MSysQueries.
// Throws DamagedFile when it cannot be read or lacks Attribute or ObjectId.
[[nodiscard]] StoredQueries ReadQueryRows(IJetBackend& backend, const std::vector<jetwire::CatalogEntry>& catalog,
                                          bool jet3);

}  // namespace morvane::jetreader
