#pragma once
// The two system tables the reader reads itself: the catalog (MSysObjects, with each object's
// stored properties kept raw) and the rows of the saved queries (MSysQueries).

#include <cstdint>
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

// The MSysQueries rows of every saved query, by ObjectId, packed: the texts of all rows in one
// string, each row as its numbers and the sizes of its texts, and the rows of a query found
// through the runs of consecutive rows it has (the rows are kept for the whole walk over the
// queries, and as plain rows they were the largest part of a run's memory).
class StoredQueries {
public:
    void Add(std::int32_t id, const jetwire::QueryRow& row);
    // Makes the queries' rows ready to be asked for, and gives back the room the adding left.
    void Settle();
    // The rows of the query in stored order, once settled; none when it has none.
    [[nodiscard]] std::vector<jetwire::QueryRow> Rows(std::int32_t id) const;

private:
    struct Packed {
        std::int32_t Attribute = 0;
        std::int32_t Flag = 0;
        std::size_t TextAt = 0;
        std::uint32_t Sizes[4] = {};  // Expression, Name1, Name2, Order
    };
    struct Run {
        std::int32_t Id = 0;
        std::uint32_t First = 0;  // of the rows
        std::uint32_t Count = 0;
    };
    std::string mTexts;
    std::vector<Packed> mRows;  // in stored order
    std::vector<Run> mRuns;     // in stored order; by Id once settled, stored order within
};

// The rows of every saved query in stored order; none when the file has no MSysQueries.
// Throws DamagedFile when it cannot be read or lacks Attribute or ObjectId.
[[nodiscard]] StoredQueries ReadQueryRows(IJetBackend& backend, const std::vector<jetwire::CatalogEntry>& catalog,
                                          bool jet3);

// The rows of one saved query in stored order, as ReadQueryRows gives them: every row's ObjectId
// is read, and only the rows of that query are decoded whole. Throws what ReadQueryRows throws
// for the fields it decodes.
[[nodiscard]] std::vector<jetwire::QueryRow> ReadRowsOfQuery(IJetBackend& backend,
                                                             const std::vector<jetwire::CatalogEntry>& catalog,
                                                             bool jet3, std::int32_t id);

}  // namespace morvane::jetreader
