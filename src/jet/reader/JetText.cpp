#include "jet/reader/JetText.h"

#include <cstdint>

#include "jet/reader/LittleEndian.h"
#include "text/Text.h"

namespace morvane::jetreader {

namespace {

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

// Compressed Jet 4 text straight to UTF-8, in one pass: single bytes (high byte 0) until a 0
// byte switches to two-byte units and back; a two-byte unit cut short ends the text. A single
// byte is never a surrogate, so a high surrogate waits for the next unit of the stream,
// whichever form it comes in.
void AppendCompressedUtf8(std::string& out, std::string_view raw) {
    auto p = reinterpret_cast<const unsigned char*>(raw.data());
    const std::size_t n = raw.size();
    out.reserve(out.size() + n);
    char16_t high = 0;  // a high surrogate waiting for its low one
    auto unit = [&](char16_t u) {
        if (high != 0) {
            if (IsLow(u)) {
                AppendUtf8(out, 0x10000 + ((char32_t(high) - 0xD800) << 10) + (char32_t(u) - 0xDC00));
                high = 0;
                return;
            }
            AppendUtf8(out, 0xFFFD);
            high = 0;
        }
        if (u < 0x80) {
            out.push_back(static_cast<char>(u));
        } else if (IsHigh(u)) {
            high = u;
        } else {
            AppendUtf8(out, IsLow(u) ? 0xFFFD : char32_t(u));
        }
    };
    bool compressed = true;
    std::size_t i = 2;
    while (i < n) {
        if (p[i] == 0) {
            compressed = !compressed;
            ++i;
        } else if (compressed) {
            unit(p[i]);
            ++i;
        } else if (i + 1 < n) {
            unit(Le16(p + i));
            i += 2;
        } else {
            break;
        }
    }
    if (high != 0) AppendUtf8(out, 0xFFFD);
}

}  // namespace

void AppendJetTextUtf8(std::string& out, [[maybe_unused]] std::u16string& units, std::string_view raw, bool jet3) {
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
    if (raw.size() >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        AppendCompressedUtf8(out, raw);
        return;
    }
    AppendUnitsUtf8(out, raw.size() / 2, [p](std::size_t i) { return static_cast<char16_t>(Le16(p + 2 * i)); });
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

}  // namespace morvane::jetreader
