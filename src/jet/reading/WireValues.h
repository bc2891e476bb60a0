#pragma once
// What the decoder reads, as the reading's values (jetwire::WireValue): one field of a row the
// decoder cracked, the scalar field kinds of every backend, and an object's stored properties.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "jet/decoder/JetFile.h"
#include "jet/decoder/JetRows.h"
#include "jet/decoder/JetTableDef.h"
#include "jet/format/JetColumnTypes.h"
#include "jet/reading/JetProtocol.h"

namespace morvane::jetreader {

// The value of a field of a fixed-size scalar kind (Integer, Currency, Real, Date) whose bytes p
// hold at least the type's size.
void SetScalarValue(const jetformat::ColumnType& type, const unsigned char* p, jetwire::WireValue& v);

// A scaled decimal as text (jetformat::DecimalText). Throws jetdecoder::DecodeError (Damaged)
// for fewer than 17 bytes.
[[nodiscard]] std::string NumericToString(std::string_view bytes, int scale);

// The value of one field as the reader sends it: Yes/No as kBool, the integers, currency,
// floating numbers and dates as such, text and memo as UTF-8, OLE and binary as bytes, GUIDs
// and decimals as text; null otherwise. Long values are capped at jetwire::kMaxValueBytes.
// Throws jetdecoder::DecodeError (Damaged) for a field shorter than its type.
[[nodiscard]] jetwire::WireValue ToWireValue(const jetdecoder::JetFile& file, const jetdecoder::ColumnDef& column,
                                             const jetdecoder::Field& field, const std::string& what);

// Parses a stored property blob (LvProp) of a Jet 3 (jet3) or a later file into its blocks with
// their values (jetformat::ParsePropertyBlob). Fails (returns false) on any structure that does
// not hold together, or a value shorter than its type; blocks parsed so far stay in out. An
// empty blob is no properties.
bool ParseLvProp(std::string_view blob, bool jet3, std::vector<jetwire::WireBlock>& out);

}  // namespace morvane::jetreader
