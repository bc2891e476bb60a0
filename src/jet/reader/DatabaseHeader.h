#pragma once
// What the reader learns from the database header (page 0) by itself. Pure.

#include <string_view>

namespace morvane::jetreader {

// True when the database header (first page) carries a database password.
[[nodiscard]] bool HeaderHasPassword(std::string_view firstPage);

}  // namespace morvane::jetreader
