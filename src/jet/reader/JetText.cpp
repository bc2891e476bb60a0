#include "jet/reader/JetText.h"

#include <cstdint>

#include "jet/reader/LittleEndian.h"
#include "text/Text.h"

namespace morvane::jetreader {

std::string Jet4TextToUtf8(std::string_view raw) {
    auto p = reinterpret_cast<const unsigned char*>(raw.data());
    const std::size_t n = raw.size();
    Text units;
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        units.reserve(n);
        // Compressed: single bytes (high byte 0) until a 0 byte switches to two-byte units
        // and back.
        bool compressed = true;
        std::size_t i = 2;
        while (i < n) {
            if (p[i] == 0) {
                compressed = !compressed;
                ++i;
            } else if (compressed) {
                units.push_back(p[i]);
                ++i;
            } else if (i + 1 < n) {
                units.push_back(Le16(p + i));
                i += 2;
            } else {
                break;
            }
        }
    } else {
        units.resize(n / 2);
        for (std::size_t i = 0; i < units.size(); ++i) units[i] = Le16(p + 2 * i);
    }
    return TextToUtf8(units);
}

std::string AnsiTextToUtf8(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (unsigned char c : raw) AppendUtf8(out, AnsiUnit(c));
    return out;
}

}  // namespace morvane::jetreader
