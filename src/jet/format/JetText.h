#pragma once
// Text as Jet files store it, turned into UTF-8. Pure: bytes in, text out.

#include <string>
#include <string_view>

namespace morvane::jetreader {

// Jet 4 text: UCS-2 little-endian, or the compressed form (starts FF FE) → UTF-8. Unpaired
// surrogates become U+FFFD.
[[nodiscard]] std::string Jet4TextToUtf8(std::string_view raw);
// Jet 3 text: Windows-1252 bytes → UTF-8.
[[nodiscard]] std::string AnsiTextToUtf8(std::string_view raw);
// Jet text appended to out as UTF-8, as the two above give it. units was room for the text's
// UTF-16 units; every form is now converted in one pass and leaves it alone.
void AppendJetTextUtf8(std::string& out, std::u16string& units, std::string_view raw, bool jet3);
// Jet text as UTF-16 units into out (what it held replaced, its room kept), the same text as
// the UTF-8 forms give.
void AssignJetTextUnits(std::u16string& out, std::string_view raw, bool jet3);
// The one or the other, by the file's version.
[[nodiscard]] inline std::string JetTextToUtf8(std::string_view raw, bool jet3) {
    return jet3 ? AnsiTextToUtf8(raw) : Jet4TextToUtf8(raw);
}

}  // namespace morvane::jetreader
