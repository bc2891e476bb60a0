#pragma once
// Little-endian reads for the decoder. Every caller has checked the range first; the functions
// take a view and an offset so that the check and the read name the same bytes.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace morvane::jetdecoder::bytes {

[[nodiscard]] inline std::uint8_t U8(std::string_view b, std::size_t at) { return static_cast<std::uint8_t>(b[at]); }
[[nodiscard]] inline std::uint16_t U16(std::string_view b, std::size_t at) {
    return static_cast<std::uint16_t>(U8(b, at) | (U8(b, at + 1) << 8));
}
[[nodiscard]] inline std::uint32_t U32(std::string_view b, std::size_t at) {
    return static_cast<std::uint32_t>(U16(b, at)) | (static_cast<std::uint32_t>(U16(b, at + 2)) << 16);
}
// True when [at, at + n) lies inside b.
[[nodiscard]] inline bool Holds(std::string_view b, std::size_t at, std::size_t n) {
    return at <= b.size() && n <= b.size() - at;
}

}  // namespace morvane::jetdecoder::bytes
