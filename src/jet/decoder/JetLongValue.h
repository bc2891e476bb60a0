#pragma once
// Long values (memo and OLE): a 12-byte header in the row, then the value inline, in one row
// of a long value (LVAL) page, or in a chain of such rows each starting with a pointer to the
// next.

#include <cstdint>
#include <string>
#include <string_view>

#include "jet/decoder/JetFile.h"
#include "jet/format/JetLongValue.h"

namespace morvane::jetdecoder {

// The value of a long value field (its bytes in the row), at most cap bytes long: a longer
// declared length is damage, as are a chain that loops, runs short of the declared length, or
// leaves the long value pages. what names the column for the error.
[[nodiscard]] std::string ReadLongValue(const JetFile& file, std::string_view field, std::uint32_t cap,
                                        const std::string& what);
// The same, as a view without a copy where the value lies in one piece: inline in the field, or
// in one long value row, whose page hold then keeps; a chain of rows is gathered into scratch.
// The view is valid while field, scratch and hold are.
[[nodiscard]] std::string_view LongValueBytes(const JetFile& file, std::string_view field, std::uint32_t cap,
                                              const std::string& what, std::string& scratch, PageBytes& hold);

}  // namespace morvane::jetdecoder
