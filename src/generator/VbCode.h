#pragma once
// Pieces of generated Visual Basic that come from names and values in the database. The
// database is outside input: these functions make sure such a piece can only ever be a name or
// the inside of a string literal, never code.

#include <cstdint>
#include <optional>

#include "text/Text.h"

namespace morvane {

// A letter that may stand in an identifier: ASCII letters and the letters Windows-1252 holds.
[[nodiscard]] bool IsIdentifierLetter(char16_t unit) noexcept;
// A letter, an ASCII digit or "_".
[[nodiscard]] bool IsIdentifierUnit(char16_t unit) noexcept;

// Every character that cannot stand in an identifier becomes "_" (a surrogate pair is one
// character and gives one "_").
[[nodiscard]] Text CleanIdentifierPart(TextView text);
// The same, appended to out.
void AppendCleanIdentifierPart(Text& out, TextView text);

// The inside of a string literal: a double quote is doubled, a control character (below
// U+0020) becomes "_".
[[nodiscard]] Text QuoteLiteralBody(TextView text);
// The same, appended to out.
void AppendQuotedLiteralBody(Text& out, TextView text);

// A letter first, then letters, digits and "_"; 1 to 255 characters.
[[nodiscard]] bool IsValidIdentifier(TextView text) noexcept;
// A reserved word of the language (compared without letter case).
[[nodiscard]] bool IsReservedWord(TextView text);

// True when Windows-1252 holds every character of the text, so that it is written as it is.
[[nodiscard]] bool AnsiHoldsAll(TextView text) noexcept;

// The name of an enumeration member before it is made unique, as it will be written: "]" and
// control characters become "_" (they cannot stand inside square brackets), and so does every
// character that Windows-1252 cannot hold (a surrogate pair gives one "_").
[[nodiscard]] Text EnumMemberBase(TextView name);
void AppendEnumMemberBase(Text& out, TextView name);
// The member as written: the name itself when it is a valid identifier and no reserved word,
// else the name in square brackets.
[[nodiscard]] Text EnumMemberText(TextView base);
void AppendEnumMemberText(Text& out, TextView base);

// The value of a text that is a whole number in the 32-bit signed range ("-12", "007"), else
// nothing.
[[nodiscard]] std::optional<std::int32_t> WholeNumber32(TextView text) noexcept;

}  // namespace morvane
