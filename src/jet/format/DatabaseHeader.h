#pragma once
// What the reader learns from the database header (page 0) by itself. Pure.

#include <string_view>

namespace morvane::jetreader {

// True when the database header (first page) carries a database password.
[[nodiscard]] bool HeaderHasPassword(std::string_view firstPage);

// True when page 0 starts as a Jet or ACE database does: the page type 0 and the file's
// signature, "Standard Jet DB" or "Standard ACE DB", at offset 4.
[[nodiscard]] bool HeaderHasSignature(std::string_view firstPage);

}  // namespace morvane::jetreader
