#include "jet/decoder/JetText.h"

#include <cstdint>
#include <vector>

#include "text/Text.h"

namespace morvane::jetdecoder {

namespace {

void AppendUnits(std::string& out, const std::vector<std::uint16_t>& units) {
    for (std::size_t i = 0; i < units.size(); ++i) {
        std::uint32_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            u = 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            u = 0xFFFD;
        }
        AppendUtf8(out, u);
    }
}

}  // namespace

std::string Jet4TextToUtf8(std::string_view raw) {
    const auto* p = reinterpret_cast<const unsigned char*>(raw.data());
    const std::size_t n = raw.size();
    std::vector<std::uint16_t> units;
    units.reserve(n);
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        bool single = true;
        for (std::size_t i = 2; i < n;) {
            if (p[i] == 0) {
                single = !single;
                ++i;
            } else if (single) {
                units.push_back(p[i]);
                ++i;
            } else if (i + 1 < n) {
                units.push_back(static_cast<std::uint16_t>(p[i] | (p[i + 1] << 8)));
                i += 2;
            } else {
                break;
            }
        }
    } else {
        for (std::size_t i = 0; i + 1 < n; i += 2) units.push_back(static_cast<std::uint16_t>(p[i] | (p[i + 1] << 8)));
    }
    std::string out;
    out.reserve(units.size());
    AppendUnits(out, units);
    return out;
}

std::string AnsiTextToUtf8(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (unsigned char c : raw) AppendUtf8(out, AnsiUnit(c));
    return out;
}

}  // namespace morvane::jetdecoder
