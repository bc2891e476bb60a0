#pragma once
// Little-endian integers where they lie in a file's bytes: read from a view at an offset (every
// caller has checked the range first, with Holds, so that the check and the read name the same
// bytes) or from a pointer, and written into a buffer.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace morvane::jetformat {

[[nodiscard]] inline std::uint16_t Le16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
[[nodiscard]] inline std::uint32_t Le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

namespace bytes {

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

}  // namespace bytes

}  // namespace morvane::jetformat
