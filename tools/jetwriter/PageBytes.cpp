/*
 * Writes 16- and 32-bit values low byte first, either in place or at the end of a buffer, and
 * turns text and row positions into their stored form. The in-place calls check no bounds, so the
 * caller must have the room; the appending ones grow the buffer.
 */
#include "PageBytes.h"

#include "jet/format/JetText.h"

#include <algorithm>

namespace morvane::jetwriter::jetfile {

void Put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::uint8_t* p, std::uint32_t v) {
    Put16(p, v & 0xFFFF);
    Put16(p + 2, v >> 16);
}

int Get16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }

void Append16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Append32(Bytes& b, std::uint32_t v) {
    Append16(b, v & 0xFFFF);
    Append16(b, v >> 16);
}

void AppendUcs2(Bytes& b, const std::u16string& s) {
    for (char16_t c : s) {
        Append16(b, c);
    }
}

Bytes EncodeText(const std::u16string& s) {
    Bytes out;
    // Up to two characters the mark saves nothing: two take 4 bytes either way, three take 5
    // instead of 6. A zero character also rules out the short form.
    const bool compressible =
        s.size() > 2 && std::all_of(s.begin(), s.end(), [](char16_t c) { return c >= 1 && c <= 0xFF; });
    if (compressible) {
        out.reserve(s.size() + 2);
        out.push_back(jetformat::kCompressedTextMark[0]);
        out.push_back(jetformat::kCompressedTextMark[1]);
        for (char16_t c : s) {
            out.push_back(static_cast<std::uint8_t>(c));
        }
    } else {
        out.reserve(s.size() * 2);
        AppendUcs2(out, s);
    }
    return out;
}

std::uint32_t RowPointer(int page, int row) {
    return jetformat::JoinRowPointer(static_cast<std::uint32_t>(page), static_cast<unsigned>(row));
}

}  // namespace morvane::jetwriter::jetfile
