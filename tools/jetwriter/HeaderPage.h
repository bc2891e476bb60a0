#pragma once

#include "PageFile.h"

#include <cstdint>
#include <string>

namespace morvane::jetwriter::jetfile {

// Page 0: the Jet 4 header with the database password (empty: none) and the database key (0:
// pages in the clear), its masked area RC4-scrambled as Jet 4 readers expect it.
void WriteHeader(PageFile& file, double created, const std::u16string& password, std::uint32_t encodingKey);

// Encodes every page after the header with RC4 keyed by the database key XOR the page number
// (the last step: nothing may change a page afterwards).
void EncodePages(PageFile& file, std::uint32_t encodingKey);

}  // namespace morvane::jetwriter::jetfile
