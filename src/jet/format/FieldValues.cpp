#include "jet/format/FieldValues.h"

#include <algorithm>
#include <cstdio>

namespace morvane::jetformat {

std::string DecimalText(std::string_view b, int scale) {
    // The 128-bit magnitude, least significant word first.
    std::uint32_t words[4];
    for (int w = 0; w < 4; ++w) words[w] = bytes::U32(b, 1 + 4 * (3 - w));
    std::string digits;
    for (;;) {
        bool zero = true;
        std::uint64_t rest = 0;
        for (int w = 3; w >= 0; --w) {
            const std::uint64_t cur = (rest << 32) | words[w];
            words[w] = static_cast<std::uint32_t>(cur / 10);
            rest = cur % 10;
            zero = zero && words[w] == 0;
        }
        digits.push_back(static_cast<char>('0' + rest));
        if (zero) break;
    }
    scale = std::clamp(scale, 0, 255);
    while (digits.size() < static_cast<std::size_t>(scale) + 1) digits.push_back('0');
    std::string out;
    if (bytes::U8(b, 0) & kDecimalNegative) out.push_back('-');
    for (std::size_t i = digits.size(); i-- > 0;) {
        out.push_back(digits[i]);
        if (i == static_cast<std::size_t>(scale) && i > 0) out.push_back('.');
    }
    return out;
}

std::string GuidText(std::string_view b) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.data());
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(bytes::U32(b, 0)), bytes::U16(b, 4), bytes::U16(b, 6), p[8], p[9], p[10], p[11],
                  p[12], p[13], p[14], p[15]);
    return buf;
}

}  // namespace morvane::jetformat
