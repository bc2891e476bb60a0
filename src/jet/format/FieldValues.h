#pragma once
// Field bytes of the fixed-size kinds (JetColumnTypes.h) to numbers and texts. Pure; every
// caller has checked that the bytes hold the type's size.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "jet/format/LittleEndian.h"

namespace morvane::jetformat {

inline constexpr std::size_t kGuidSize = 16;
inline constexpr std::size_t kDecimalSize = 17;
inline constexpr std::uint8_t kDecimalNegative = 0x80;  // in the sign byte

// An integer of size 1 (unsigned), 2, 4 or 8 bytes (signed).
[[nodiscard]] inline std::int64_t FixedInteger(const unsigned char* p, std::size_t size) {
    switch (size) {
    case 1: return p[0];
    case 2: return static_cast<std::int16_t>(Le16(p));
    case 4: return static_cast<std::int32_t>(Le32(p));
    default: {
        std::int64_t v;
        std::memcpy(&v, p, 8);
        return v;
    }
    }
}
// A float (4 bytes) or a double (8).
[[nodiscard]] inline double FixedReal(const unsigned char* p, std::size_t size) {
    if (size == 4) {
        float f;
        std::memcpy(&f, p, 4);
        return f;
    }
    double d;
    std::memcpy(&d, p, 8);
    return d;
}

// A scaled decimal (kDecimalSize bytes) as text with scale digits after the point and a leading
// zero before it: "-12.50", "0.05", "7". The sign byte's kDecimalNegative gives the minus, also
// on zero.
[[nodiscard]] std::string DecimalText(std::string_view bytes, int scale);
// kGuidSize bytes as {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX} (the first three groups
// little-endian).
[[nodiscard]] std::string GuidText(std::string_view bytes);

}  // namespace morvane::jetformat
