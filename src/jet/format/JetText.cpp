#include "jet/format/JetText.h"

#include <cstdint>
#include <cstring>

#include "text/Text.h"

namespace morvane::jetformat {

namespace {

std::uint16_t Le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// A unit of the surrogate range, paired or not.
bool IsSurrogate(char16_t u) { return (u & 0xF800) == 0xD800; }

// Jet 4 text as UTF-16 units (units is replaced, its room kept); true when a unit may be a
// surrogate (only the two-byte units can be).
bool Jet4Units(std::string_view raw, std::u16string& units) {
    auto p = reinterpret_cast<const unsigned char*>(raw.data());
    const std::size_t n = raw.size();
    bool surrogates = false;
    if (IsCompressedText(raw)) {
        // Compressed: single bytes (high byte 0) until a 0 byte switches to two-byte units
        // and back. No more units than bytes.
        units.resize(n);
        char16_t* w = units.data();
        bool compressed = true;
        std::size_t i = 2;
        while (i < n) {
            if (compressed) {
                // A run of single bytes up to the next 0 byte, widened in one go.
                const void* zero = std::memchr(p + i, 0, n - i);
                const std::size_t end =
                    zero ? static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - p) : n;
                for (std::size_t k = i; k < end; ++k) *w++ = p[k];
                i = end;
                if (i < n) {
                    compressed = false;
                    ++i;
                }
            } else {
                for (; i + 1 < n && p[i] != 0; i += 2) {
                    const char16_t u = Le16(p + i);
                    surrogates |= IsSurrogate(u);
                    *w++ = u;
                }
                // A 0 byte switches back; a last odd byte is dropped.
                if (i >= n || p[i] != 0) break;
                compressed = true;
                ++i;
            }
        }
        units.resize(static_cast<std::size_t>(w - units.data()));
    } else {
        units.resize(n / 2);
        char16_t* w = units.data();
        for (std::size_t i = 0; i < n / 2; ++i) {
            const char16_t u = Le16(p + 2 * i);
            surrogates |= IsSurrogate(u);
            w[i] = u;
        }
    }
    return surrogates;
}

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

namespace {

// UTF-16 units appended to out as UTF-8; unpaired surrogates become U+FFFD. unit(i) gives the
// i-th of n units.
template <class Unit>
void AppendUnitsUtf8(std::string& out, std::size_t n, Unit unit) {
    // The ASCII run at the start (most texts are nothing else) goes in without a check per byte
    // of room.
    const std::size_t start = out.size();
    out.resize(start + n);
    char* w = out.data() + start;
    std::size_t i = 0;
    for (; i < n; ++i) {
        const char16_t u = unit(i);
        if (u >= 0x80) break;
        *w++ = static_cast<char>(u);
    }
    out.resize(static_cast<std::size_t>(w - out.data()));
    for (; i < n; ++i) {
        const char16_t u = unit(i);
        if (u < 0x80) {
            out.push_back(static_cast<char>(u));
            continue;
        }
        char32_t cp = u;
        if (IsHigh(u) && i + 1 < n && IsLow(unit(i + 1))) {
            cp = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(unit(i + 1)) - 0xDC00);
            ++i;
        } else if (IsHigh(u) || IsLow(u)) {
            cp = 0xFFFD;  // unpaired
        }
        AppendUtf8(out, cp);
    }
}

}  // namespace

void AppendJetTextUtf8(std::string& out, std::u16string& units, std::string_view raw, bool jet3) {
    if (jet3) {
        out.reserve(out.size() + raw.size());
        for (unsigned char c : raw) {
            if (c < 0x80) {
                out.push_back(static_cast<char>(c));
            } else {
                AppendUtf8(out, AnsiUnit(c));
            }
        }
        return;
    }
    auto p = reinterpret_cast<const unsigned char*>(raw.data());
    if (IsCompressedText(raw)) {
        // The compressed form is expanded first.
        Jet4Units(raw, units);
        AppendUnitsUtf8(out, units.size(), [&](std::size_t i) { return units[i]; });
        return;
    }
    AppendUnitsUtf8(out, raw.size() / 2, [p](std::size_t i) { return static_cast<char16_t>(Le16(p + 2 * i)); });
}

void AssignJetTextUnits(std::u16string& out, std::string_view raw, bool jet3) {
    if (jet3) {
        out.resize(raw.size());
        char16_t* w = out.data();
        for (const char c : raw) {
            const auto b = static_cast<unsigned char>(c);
            *w++ = b < 0x80 ? static_cast<char16_t>(b) : AnsiUnit(b);
        }
        return;
    }
    // Unpaired surrogates become U+FFFD, as in the UTF-8 forms; most texts have none at all.
    if (!Jet4Units(raw, out)) return;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const char16_t u = out[i];
        if (IsHigh(u) && i + 1 < out.size() && IsLow(out[i + 1])) {
            ++i;
        } else if (IsHigh(u) || IsLow(u)) {
            out[i] = 0xFFFD;
        }
    }
}

std::string Jet4TextToUtf8(std::string_view raw) {
    std::string out;
    std::u16string units;
    AppendJetTextUtf8(out, units, raw, false);
    return out;
}

std::string AnsiTextToUtf8(std::string_view raw) {
    std::string out;
    std::u16string units;
    AppendJetTextUtf8(out, units, raw, true);
    return out;
}

}  // namespace morvane::jetformat
