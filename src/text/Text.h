#pragma once
// Text as the program handles it: strings of 16-bit Unicode units. Every length, count,
// position and column counts these units. Conversions to and from UTF-8 (names from libmdb,
// file paths, the terminal) and to and from Windows-1252 (modules, log file, debug output).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

using Text = std::u16string;
using TextView = std::u16string_view;

// UTF-8 <-> UTF-16. Malformed UTF-8 becomes U+FFFD; an unpaired surrogate becomes U+FFFD.
[[nodiscard]] Text Utf8ToText(std::string_view utf8);
[[nodiscard]] std::string TextToUtf8(TextView text);
// Appends one code point (at most U+10FFFF) in UTF-8.
void AppendUtf8(std::string& out, char32_t codePoint);

// Windows-1252, the single-byte code page of the generated modules and the log.
// Each unit the code page cannot hold becomes one '?', as Windows converts (WideCharToMultiByte
// with code page 1252): a character outside the Basic Multilingual Plane, a surrogate pair,
// becomes "??", a lone surrogate '?'.
[[nodiscard]] std::string TextToAnsi(TextView text);
[[nodiscard]] Text AnsiToText(std::string_view ansi);
// The unit of one Windows-1252 byte (the five bytes the code page leaves undefined keep their
// value).
[[nodiscard]] char16_t AnsiUnit(unsigned char byte);
// True when Windows-1252 holds the unit (all of 0x00-0x7F and 0xA0-0xFF, and the 27 letters
// and signs of 0x80-0x9F).
[[nodiscard]] bool AnsiHolds(char16_t unit);

// Simple case mappings, unit by unit, in the Basic Multilingual Plane (Unicode 14).
[[nodiscard]] char16_t UpperUnit(char16_t unit);
[[nodiscard]] char16_t LowerUnit(char16_t unit);
[[nodiscard]] char16_t FoldUnit(char16_t unit);
[[nodiscard]] Text UCase(TextView text);
[[nodiscard]] Text LCase(TextView text);
// LCase(text) == lower, without making the lower-cased copy.
[[nodiscard]] bool LowerEquals(TextView text, TextView lower);
// Unicode simple case folding, for comparisons without letter case.
[[nodiscard]] Text CaseFold(TextView text);
// Compare without letter case (by folded units); <0, 0, >0.
[[nodiscard]] int CompareNoCase(TextView a, TextView b);

// Small helpers in the manner of the Basic string functions.
[[nodiscard]] Text Left(TextView text, std::size_t count);
[[nodiscard]] Text Mid(TextView text, std::size_t start0);
[[nodiscard]] bool Contains(TextView text, TextView what);
[[nodiscard]] Text ReplaceAll(TextView text, TextView what, TextView with);
[[nodiscard]] Text NumberText(std::int64_t value);
// The pieces of a text between its CR LF pairs (a lone CR or LF does not split): an empty text
// has no pieces, a text that ends with the pair has an empty last one. The views point into text.
[[nodiscard]] std::vector<TextView> SplitAtLineEnds(TextView text);

// ASCII literal to Text, for messages built in code.
[[nodiscard]] Text T(std::string_view ascii);

}  // namespace morvane
