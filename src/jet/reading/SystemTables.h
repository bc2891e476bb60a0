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

// The MSysQueries rows of every saved query, by ObjectId, in stored order; none when the file
// has no MSysQueries. Throws DamagedFile when it cannot be read or lacks Attribute or ObjectId.
[[nodiscard]] std::map<std::int32_t, std::vector<jetwire::QueryRow>> ReadQueryRows(
    IJetBackend& backend, const std::vector<jetwire::CatalogEntry>& catalog, bool jet3);

}  // namespace morvane::jetreader
