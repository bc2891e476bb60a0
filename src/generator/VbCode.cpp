#include "generator/VbCode.h"

#include <cstdint>
#include <iterator>
#include <string_view>

namespace morvane {

namespace {

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

constexpr std::u16string_view kReserved[] = {
    u"addressof",  u"and",        u"any",        u"appactivate", u"array",    u"as",      u"attribute", u"base",
    u"beep",       u"binary",     u"boolean",    u"byref",       u"byte",     u"byval",   u"call",      u"case",
    u"cbool",      u"cbyte",      u"ccur",       u"cdate",       u"cdbl",     u"cdec",    u"cint",      u"circle",
    u"clng",       u"close",      u"compare",    u"const",       u"csng",     u"cstr",    u"currency",  u"cvar",
    u"cverr",      u"date",       u"debug",      u"decimal",     u"declare",  u"defbool", u"defbyte",   u"defcur",
    u"defdate",    u"defdbl",     u"defdec",     u"defint",      u"deflng",   u"defobj",  u"defsng",    u"defstr",
    u"defvar",     u"dim",        u"do",         u"double",      u"each",     u"else",    u"elseif",    u"empty",
    u"end",        u"endif",      u"enum",       u"eqv",         u"erase",    u"error",   u"event",     u"exit",
    u"explicit",   u"false",      u"for",        u"friend",      u"function", u"get",     u"global",    u"gosub",
    u"goto",       u"if",         u"imp",        u"implements",  u"in",       u"input",   u"integer",   u"is",
    u"kill",       u"len",        u"let",        u"lib",         u"like",     u"line",    u"load",      u"lock",
    u"long",       u"loop",       u"lset",       u"me",          u"mid",      u"mod",     u"name",      u"new",
    u"next",       u"not",        u"nothing",    u"null",        u"object",   u"on",      u"open",      u"option",
    u"optional",   u"or",         u"paramarray", u"preserve",    u"print",    u"private", u"property",  u"public",
    u"put",        u"raiseevent", u"randomize",  u"redim",       u"rem",      u"reset",   u"resume",    u"return",
    u"rset",       u"seek",       u"select",     u"set",         u"single",   u"static",  u"step",      u"stop",
    u"string",     u"sub",        u"then",       u"time",        u"to",       u"true",    u"type",      u"typeof",
    u"unload",     u"unlock",     u"until",      u"variant",     u"wend",     u"while",   u"width",     u"with",
    u"withevents", u"write",      u"xor",        u"lbound",      u"ubound",   u"shared",  u"spc",       u"tab",
    u"ptrsafe"};

constexpr std::size_t kLongestReserved = 11;

// The reserved words by length, each length's words together: kReservedStart[n] is the first of
// length n in kReservedByLength, kReservedStart[n + 1] the end.
struct ReservedTable {
    std::u16string_view Words[std::size(kReserved)]{};
    std::size_t Start[kLongestReserved + 2]{};
};

constexpr ReservedTable MakeReservedTable() {
    ReservedTable t;
    std::size_t at = 0;
    for (std::size_t n = 0; n <= kLongestReserved; ++n) {
        t.Start[n] = at;
        for (const auto word : kReserved) {
            if (word.size() == n) t.Words[at++] = word;
        }
    }
    t.Start[kLongestReserved + 1] = at;
    return t;
}

constexpr ReservedTable kReservedByLength = MakeReservedTable();
static_assert(kReservedByLength.Start[kLongestReserved + 1] == std::size(kReserved),
              "every reserved word is at most kLongestReserved units long");

}  // namespace

namespace {

// The letters of an identifier as the language takes them: ASCII letters and the letters
// Windows-1252 holds.
constexpr bool IsLetterUnit(char16_t u) {
    if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z')) return true;
    switch (u) {
    case 0x00AA:
    case 0x00B5:
    case 0x00BA:  // ª µ º
    case 0x0152:
    case 0x0153:
    case 0x0160:
    case 0x0161:  // Œ œ Š š
    case 0x0178:
    case 0x017D:
    case 0x017E:
    case 0x0192:  // Ÿ Ž ž ƒ
        return true;
    default: break;
    }
    return u >= 0x00C0 && u <= 0x00FF && u != 0x00D7 && u != 0x00F7;
}

// What each unit below U+0100 is in an identifier, looked up instead of tested.
constexpr std::uint8_t kLetter = 1;
constexpr std::uint8_t kUnit = 2;  // a letter, an ASCII digit or "_"
struct UnitTable {
    std::uint8_t Class[256]{};
};
constexpr UnitTable MakeUnitTable() {
    UnitTable t;
    for (char16_t u = 0; u < 256; ++u) {
        const bool letter = IsLetterUnit(u);
        t.Class[u] = static_cast<std::uint8_t>((letter ? kLetter : 0) |
                                               (letter || (u >= u'0' && u <= u'9') || u == u'_' ? kUnit : 0));
    }
    return t;
}
constexpr UnitTable kUnits = MakeUnitTable();

}  // namespace

bool IsIdentifierLetter(char16_t u) noexcept { return u < 256 ? (kUnits.Class[u] & kLetter) != 0 : IsLetterUnit(u); }

bool IsIdentifierUnit(char16_t u) noexcept { return u < 256 ? (kUnits.Class[u] & kUnit) != 0 : IsLetterUnit(u); }

Text CleanIdentifierPart(TextView text) {
    Text out;
    AppendCleanIdentifierPart(out, text);
    return out;
}

void AppendCleanIdentifierPart(Text& out, TextView text) {
    out.reserve(out.size() + text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (IsHighSurrogate(u) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            ++i;
            out.push_back(u'_');
            continue;
        }
        out.push_back(IsIdentifierUnit(u) ? u : u'_');
    }
}

Text QuoteLiteralBody(TextView text) {
    Text out;
    AppendQuotedLiteralBody(out, text);
    return out;
}

void AppendQuotedLiteralBody(Text& out, TextView text) {
    out.reserve(out.size() + text.size());
    for (const char16_t u : text) {
        if (u == u'"') {
            out.append(u"\"\"");
        } else if (u < 0x20) {
            out.push_back(u'_');
        } else {
            out.push_back(u);
        }
    }
}

bool IsValidIdentifier(TextView text) noexcept {
    if (text.empty() || text.size() > 255 || !IsIdentifierLetter(text.front())) return false;
    for (const char16_t u : text) {
        if (!IsIdentifierUnit(u)) return false;
    }
    return true;
}

bool IsReservedWord(TextView text) {
    const std::size_t n = text.size();
    if (n == 0 || n > kLongestReserved) return false;
    // The first unit sorts out most words of the length before the whole word is compared.
    const char16_t first = LowerUnit(text[0]);
    for (std::size_t i = kReservedByLength.Start[n]; i < kReservedByLength.Start[n + 1]; ++i) {
        const std::u16string_view word = kReservedByLength.Words[i];
        if (word[0] == first && LowerEquals(text.substr(1), word.substr(1))) return true;
    }
    return false;
}

bool AnsiHoldsAll(TextView text) noexcept {
    for (const char16_t u : text) {
        if (!AnsiHolds(u)) return false;  // surrogates included
    }
    return true;
}

Text EnumMemberBase(TextView name) {
    Text out;
    AppendEnumMemberBase(out, name);
    return out;
}

void AppendEnumMemberBase(Text& out, TextView name) {
    // At most one unit per unit of the name, written in place; printable ASCII needs no test of
    // the code page.
    const std::size_t start = out.size();
    out.resize(start + name.size());
    char16_t* at = out.data() + start;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char16_t u = name[i];
        if (u >= 0x20 && u < 0x80) {
            *at++ = u == u']' ? u'_' : u;
        } else if (IsHighSurrogate(u) && i + 1 < name.size() && IsLowSurrogate(name[i + 1])) {
            ++i;
            *at++ = u'_';
        } else {
            *at++ = u < 0x20 || !AnsiHolds(u) ? u'_' : u;
        }
    }
    out.resize(static_cast<std::size_t>(at - out.data()));
}

Text EnumMemberText(TextView base) {
    Text out;
    AppendEnumMemberText(out, base);
    return out;
}

void AppendEnumMemberText(Text& out, TextView base) {
    if (IsValidIdentifier(base) && !IsReservedWord(base)) {
        out += base;
        return;
    }
    out += u'[';
    out += base;
    out += u']';
}

std::optional<std::int32_t> WholeNumber32(TextView text) noexcept {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && text[i] == u'-') {
        negative = true;
        ++i;
    }
    if (i == text.size()) return std::nullopt;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (u < u'0' || u > u'9') return std::nullopt;
        value = value * 10 + (u - u'0');
        if (value > 2147483648LL) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > 2147483647LL || value < -2147483648LL) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

}  // namespace morvane
