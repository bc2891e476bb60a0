#pragma once

#include "JetDescription.h"
#include "PageBytes.h"

#include <vector>

namespace morvane::jetwriter::jetfile {

// MSysObjects.LvProp: the names chunk, the object's block and one block per column.
[[nodiscard]] Bytes PropertyBlob(const std::vector<Property>& objectProps,
                                 const std::vector<const ColumnDesc*>& columns);

}  // namespace morvane::jetwriter::jetfile
