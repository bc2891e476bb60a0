#pragma once
// Field bytes to values: the scaled decimals and GUIDs as text, and each column type to the
// value the reader sends (jetwire::WireValue).

#include <cstdint>
#include <string>
#include <string_view>

#include "jet/reading/JetProtocol.h"
#include "jet/decoder/JetFile.h"
#include "jet/decoder/JetRows.h"
#include "jet/decoder/JetTableDef.h"

namespace morvane::jetdecoder {

// A scaled decimal (17 bytes: sign byte, then four 32-bit little-endian words, the most
// significant first) as text with scale digits after the point and a leading zero before it:
// "-12.50", "0.05", "7". The sign byte's 0x80 gives the minus, also on zero. Throws Damaged
// for fewer than 17 bytes.
[[nodiscard]] std::string NumericToString(std::string_view bytes, int scale);
// 16 bytes as {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX} (the first three groups little-endian).
[[nodiscard]] std::string GuidToString(std::string_view bytes);

// The value of one field as the reader sends it: Yes/No as kBool, the integers, currency,
// floating numbers and dates as such, text and memo as UTF-8, OLE and binary as bytes, GUIDs
// and decimals as text; null otherwise. Long values are capped at jetwire::kMaxValueBytes.
// Throws Damaged for a field shorter than its type.
[[nodiscard]] jetwire::WireValue ToWireValue(const JetFile& file, const ColumnDef& column, const Field& field,
                                             const std::string& what);

}  // namespace morvane::jetdecoder
