#pragma once
// RC4, which masks the header and encodes the pages of Jet 3 and Jet 4 files, and the key of a
// page: the database key XOR the page number, as four little-endian bytes. Pure.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace morvane::jetformat {

// RC4 over data in place with the given key (nothing happens for an empty key).
void Rc4(std::string_view key, char* data, std::size_t size);

// The four bytes that key page n: the database key XOR n, little-endian.
[[nodiscard]] std::string PageKey(std::uint32_t databaseKey, std::uint32_t page);

}  // namespace morvane::jetformat
