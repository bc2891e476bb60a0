#pragma once
// Saved queries as the file keeps them: their MSysQueries rows and their catalog flags.

#include "JetDescription.h"
#include "PhysTable.h"

#include <cstdint>

namespace morvane::jetwriter::jetfile {

// MSysObjects.Flags of a query of the kind.
[[nodiscard]] int QueryObjectFlags(QueryKind k);
// MSysQueries rows of one query: open, type, flags, parameters, inputs, columns, joins,
// where, group by, having, order by, close.
void AddQueryRows(PhysTable& t, std::int32_t id, const QueryDesc& q);

}  // namespace morvane::jetwriter::jetfile
