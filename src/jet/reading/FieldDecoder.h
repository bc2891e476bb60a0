#pragma once
// The values of a table's current row, decoded from the fields a backend hands out. The same
// for every backend: only long values and numerics go back to it.

#include <cstddef>
#include <string>
#include <vector>

#include "jet/reading/JetWireFields.h"
#include "jet/reading/JetBackend.h"

namespace morvane::jetreader {

// One field of the table's current row. Throws DamagedFile for a fixed field cut short or a
// long value claiming more than jetwire::kMaxValueBytes.
[[nodiscard]] jetwire::WireValue DecodeField(IJetTable& table, std::size_t column, bool jet3);
// Every field of the current row, in column order (out is replaced).
void DecodeRow(IJetTable& table, bool jet3, std::vector<jetwire::WireValue>& out);
// Room that EncodeRow reuses from row to row.
struct RowScratch {
    std::string Text;
    std::u16string Units;
};
// Every field of the current row appended to out as values, in column order: what DecodeRow
// gives, written as Writer::Value writes it, with text and memo decoded straight into the
// batch's bytes. Throws as DecodeField does.
void EncodeRow(IJetTable& table, bool jet3, jetwire::Writer& out, RowScratch& scratch);
// The same for the given columns only (indexes of the table's columns, in the order they are
// written); the other fields are not decoded at all.
void EncodeRow(IJetTable& table, bool jet3, const std::vector<std::size_t>& columns, jetwire::Writer& out,
               RowScratch& scratch);

}  // namespace morvane::jetreader
