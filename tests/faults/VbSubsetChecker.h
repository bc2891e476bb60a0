#pragma once
// A strict checker of the Visual Basic that the generator writes, working on the module's bytes
// (Windows-1252, CR LF). It knows nothing of how the generator builds its lines: it accepts
// only this small subset of the language and says, line by line, why it rejects the rest.
//
// Accepted lines: blank; a comment ("'" first); `Attribute VB_Name = "Name"` (before any other
// line); `Option Explicit` (once, before any declaration); `#Const Name = Name Or Name...`;
// `Private Const MyName As String = "..."`; `Public Const NAME As String = "..."`, whose literal
// may go on over at most 24 continuation lines (`"..." & _`, then indented `"..."`); and
// `Public Enum gt_X` ... `End Enum` blocks whose members are `  Name = n` or
// `  [Bracketed Name] = n`. Names are valid identifiers (a letter first, then letters, digits
// and "_"; letters are ASCII or the letters Windows-1252 holds; at most 255 characters) and
// unique in the module without letter case; members are unique in their enumeration.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::faults {

struct VbCheckIssue {
    std::size_t Line = 0;  // 1-based; 0 for the file as a whole
    std::string Reason;
    std::string Text;  // the line's bytes (without its line end)
};

struct VbConstant {
    std::string Name;
    std::string Value;  // the literal's value, "" undoubled
};

struct VbEnumMember {
    std::string Name;  // without brackets
    std::int64_t Value = 0;
};

struct VbEnum {
    std::string Name;
    std::vector<VbEnumMember> Members;
};

struct VbCheckResult {
    std::vector<VbCheckIssue> Issues;
    std::string ModuleName;             // of Attribute VB_Name
    std::vector<VbConstant> Constants;  // the Public Const lines, in order
    std::vector<VbEnum> Enums;
    std::size_t Lines = 0;

    [[nodiscard]] bool Ok() const noexcept { return Issues.empty(); }
    // All issues, one per line, for a test's failure message.
    [[nodiscard]] std::string Describe(std::size_t maxIssues = 10) const;
};

// Checks a whole module.
[[nodiscard]] VbCheckResult CheckVbModule(std::string_view bytes);

// The pieces, for their own tests.
[[nodiscard]] bool IsVbIdentifier(std::string_view bytes) noexcept;
[[nodiscard]] bool IsVbReservedWord(std::string_view bytes);
// The inside of a string literal: "" pairs only, no control characters.
[[nodiscard]] bool IsVbLiteralBody(std::string_view bytes) noexcept;
// Upper case in Windows-1252, for comparisons without letter case.
[[nodiscard]] std::string VbUpper(std::string_view bytes);

}  // namespace morvane::faults
