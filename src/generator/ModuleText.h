#pragma once
// The layout of the generated modules: the rules and banners of the header, the star line that
// opens every block, the column at which constant types start, the constant line itself (its
// quoting, and its continuation within the language's line limit), and the constant stems made
// from object names. Pure text: nothing here reads the database or knows a generator.

#include <cstdint>
#include <optional>

#include "generator/NameRegistry.h"
#include "generator/SchemaRules.h"
#include "text/Text.h"
#include "text/cStringBuffer.h"

namespace morvane {

// Names of this length or longer are abbreviated to the upper-case letters of their tail.
inline constexpr std::int32_t kAbbreviationThreshold = 24;
// The column (counted from 0) at which "As String = ..." starts in a constant line.
inline constexpr std::int32_t kConstColumn = 60;

// The longest source line the language takes (without its line end), and the most
// continuation lines one statement may have.
inline constexpr std::size_t kMaxSourceLine = 1023;
inline constexpr std::size_t kMaxContinuations = 24;
// Where a continued literal goes on in its following lines: under the opening quote of a
// constant line whose name part fits the column.
inline constexpr std::size_t kContinuationColumn = kConstColumn + 12;

// Lines of the module header, the last one empty.
inline constexpr std::size_t kHeaderLineCount = 51;

// "'" and 79 stars: opens every table and query block, and frames the header's sections.
[[nodiscard]] const Text& StarLine();
// "'" and 78 stars: the first rule of the header's comment block.
[[nodiscard]] const Text& HeaderTopRule();
// "'** " and 76 dashes: divides the header's comment block.
[[nodiscard]] const Text& HeaderDashRule();
// A section banner of the header: 18 stars, the title between the given spaces, 21 stars.
[[nodiscard]] Text SectionBanner(const Text& title, std::size_t before, std::size_t after);

// The file name of a path up to its first dot ("dir/modDbTblDefs.bas" gives "modDbTblDefs").
[[nodiscard]] Text ModuleNameFromPath(const Text& path);

// The text padded with spaces to the width; a text that reaches it gets two spaces.
[[nodiscard]] Text PadToColumn(const Text& text, std::int32_t width = kConstColumn);
// A complete constant: the name part (already padded to the column) + "As String = " + the
// value as a literal. When that line would be longer than kMaxSourceLine, the literal is split
// into pieces joined by "& _" continuation lines; the lines are joined with CR LF, with none
// after the last. A doubled quote or a surrogate pair is never split. Nothing when the value
// needs more than kMaxContinuations continuations.
[[nodiscard]] std::optional<Text> ConstLineText(const Text& paddedNamePart, TextView value);

// Appends a constant's lines (as ConstLineText gives them) with their line end; nothing for an
// empty text (a constant left out).
void AppendConstLine(cStringBuffer& buffer, const Text& constLines);

// The text without its trailing spaces (spaces only).
[[nodiscard]] Text TrimTrailingSpaces(const Text& text);

// The stem of a constant name: the name without its prefix, cleaned; from the threshold on, the
// upper-case letters of that tail, made unique among usedNames with a counter and added to them.
[[nodiscard]] Text MakeConstName(const Text& name, Dictionary& usedNames, std::int32_t prefixLen = kPrefixLen,
                                 std::int32_t threshold = kAbbreviationThreshold);

// A parameter name as its constant holds it: "." becomes "_", square brackets go.
[[nodiscard]] Text ParamNameText(const Text& paramName);

}  // namespace morvane
