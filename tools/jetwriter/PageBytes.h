#pragma once
// Bytes of a Jet 4 file as the writer lays them down: little-endian fields, stored text, row
// pointers, and the sizes of a page and its parts.

#include "JetDescription.h"
#include "JetWriter.h"

#include "jet/format/JetPages.h"

#include <cstdint>
#include <string>
#include <vector>

namespace morvane::jetwriter::jetfile {

inline constexpr int kPage = JetWriter::kPageSize;
// A data page's header: kind, mark, free space, owner, 4 spare bytes, row count.
inline constexpr int kDataHeader = static_cast<int>(jetformat::datapage::RowOffsetsAt(jetformat::JetVersion::Jet4));
inline constexpr int kMaxRowsPerPage = static_cast<int>(jetformat::datapage::kMaxRowsPerPage);
inline constexpr int kMaxRow = kPage - kDataHeader - 2;

using Bytes = std::vector<std::uint8_t>;

void Put16(std::uint8_t* p, std::uint32_t v);
void Put32(std::uint8_t* p, std::uint32_t v);
[[nodiscard]] int Get16(const std::uint8_t* p);
void Append16(Bytes& b, std::uint32_t v);
void Append32(Bytes& b, std::uint32_t v);
void AppendUcs2(Bytes& b, const std::u16string& s);

// Text as stored: one byte per character after FF FE when every character fits a byte and
// that is shorter, otherwise UCS-2.
[[nodiscard]] Bytes EncodeText(const std::u16string& s);

[[nodiscard]] std::uint32_t RowPointer(int page, int row);

}  // namespace morvane::jetwriter::jetfile
