#pragma once
// The values of a table's current row, decoded from the fields a backend hands out. The same
// for every backend: only long values and numerics go back to it.

#include <cstddef>
#include <string>
#include <vector>

#include "jet/reading/JetProtocol.h"
#include "jet/reading/JetBackend.h"

namespace morvane::jetreader {

// One field of the table's current row. Throws DamagedFile for a fixed field cut short or a
// long value claiming more than jetwire::kMaxValueBytes.
[[nodiscard]] jetwire::WireValue DecodeField(IJetTable& table, std::size_t column, bool jet3);
// The field's bytes as DecodeField gives them for a text or binary value (text in UTF-8), empty
// for any other value, into out, whose room is used again; units is room for the text's
// expanded form. Throws what DecodeField throws.
void DecodeFieldText(IJetTable& table, std::size_t column, bool jet3, std::u16string& units, std::string& out);
// Every field of the current row, in column order (out is replaced).
void DecodeRow(IJetTable& table, bool jet3, std::vector<jetwire::WireValue>& out);

}  // namespace morvane::jetreader
