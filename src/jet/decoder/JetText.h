#pragma once
// Text as Jet stores it, to UTF-8 or UTF-16: the one decoding of every text of a file, for the decoder
// and for the reader's values.

#include <string>
#include <string_view>

namespace morvane::jetdecoder {

// Jet 4/ACE text: UCS-2 little-endian, or the compressed form (starts FF FE: single bytes with
// a high byte of 0, a 0 byte switching to two-byte units and back). Unpaired surrogates become
// U+FFFD; an odd last byte of the two-byte form is dropped.
[[nodiscard]] std::string Jet4TextToUtf8(std::string_view raw);
// Jet 3 text: Windows-1252 bytes.
[[nodiscard]] std::string AnsiTextToUtf8(std::string_view raw);
// Jet text appended to out as UTF-8, as the two above give it; units is room for the text's
// UTF-16 units, reused from call to call.
void AppendJetTextUtf8(std::string& out, std::u16string& units, std::string_view raw, bool jet3);
// Jet text as UTF-16 units into out (what it held replaced, its room kept): the same text as
// the UTF-8 forms give, unpaired surrogates U+FFFD.
void AssignJetTextUnits(std::u16string& out, std::string_view raw, bool jet3);

}  // namespace morvane::jetdecoder
