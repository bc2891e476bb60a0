#pragma once
// Text as Jet files store it, turned into UTF-8: the one decoding of every text of a file
// (column names, values, property blobs). Pure: bytes in, text out.
//
// Jet 3 stores text as Windows-1252 bytes. Jet 4 and ACE store UCS-2 little-endian, or the
// compressed form: the mark FF FE, then single bytes (a high byte of 0) until a 0 byte switches
// to two-byte units, and the next 0 byte back.

#include <cstdint>
#include <string>
#include <string_view>

namespace morvane::jetformat {

// The two bytes that start a compressed Jet 4 text.
inline constexpr std::uint8_t kCompressedTextMark[2] = {0xFF, 0xFE};
[[nodiscard]] inline bool IsCompressedText(std::string_view raw) {
    return raw.size() >= 2 && static_cast<std::uint8_t>(raw[0]) == kCompressedTextMark[0] &&
           static_cast<std::uint8_t>(raw[1]) == kCompressedTextMark[1];
}

// Jet 4/ACE text → UTF-8. Unpaired surrogates become U+FFFD; an odd last byte of the two-byte
// form is dropped.
[[nodiscard]] std::string Jet4TextToUtf8(std::string_view raw);
// Jet 3 text: Windows-1252 bytes → UTF-8.
[[nodiscard]] std::string AnsiTextToUtf8(std::string_view raw);
// Jet text appended to out as UTF-8, as the two above give it; units is room for the text's
// UTF-16 units, reused from call to call.
void AppendJetTextUtf8(std::string& out, std::u16string& units, std::string_view raw, bool jet3);
// Jet text as UTF-16 units into out (what it held replaced, its room kept): the same text as
// the UTF-8 forms give, unpaired surrogates U+FFFD.
void AssignJetTextUnits(std::u16string& out, std::string_view raw, bool jet3);
// The one or the other, by the file's version.
[[nodiscard]] inline std::string JetTextToUtf8(std::string_view raw, bool jet3) {
    return jet3 ? AnsiTextToUtf8(raw) : Jet4TextToUtf8(raw);
}

}  // namespace morvane::jetformat
