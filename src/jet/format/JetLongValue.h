#pragma once
// Long values (memo and OLE): a 12-byte field in the row, its first 32 bits the value's length
// with its form in the top two bits, then a row pointer (32 bits) and 4 spare bytes. Inline: the
// data follows the field in the row; single: the data is one row of a long value page; chain:
// each row of a long value page starts with the pointer to the next (0: the last). Pure data.

#include <cstddef>
#include <cstdint>

namespace morvane::jetformat::longvalue {

inline constexpr std::size_t kFieldSize = 12;
inline constexpr std::size_t kPointerAt = 4;
inline constexpr std::uint32_t kInline = 0x80000000u;
inline constexpr std::uint32_t kSingle = 0x40000000u;
inline constexpr std::uint32_t kChain = 0;
inline constexpr std::uint32_t kFormMask = 0xC0000000u;
inline constexpr std::uint32_t kLengthMask = ~kFormMask;
inline constexpr std::size_t kChainPointerSize = 4;  // before each chunk of a chain

}  // namespace morvane::jetformat::longvalue
