#include "VbSubsetChecker.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <set>

namespace morvane::faults {

namespace {

constexpr std::size_t kMaxIdentifier = 255;
constexpr std::size_t kMaxLine = 1023;
constexpr std::size_t kMaxContinuations = 24;
constexpr std::string_view kContinuation = " & _";

// Letters of Windows-1252 above ASCII: Š Œ Ž š œ ž Ÿ ƒ ª µ º and À..ÿ without × and ÷.
bool IsHighLetter(unsigned char c) noexcept {
    switch (c) {
    case 0x83:
    case 0x8A:
    case 0x8C:
    case 0x8E:
    case 0x9A:
    case 0x9C:
    case 0x9E:
    case 0x9F:
    case 0xAA:
    case 0xB5:
    case 0xBA: return true;
    default: return c >= 0xC0 && c != 0xD7 && c != 0xF7;
    }
}

bool IsLetter(unsigned char c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsHighLetter(c); }

bool IsIdentifierByte(unsigned char c) noexcept { return IsLetter(c) || (c >= '0' && c <= '9') || c == '_'; }

// Below space: these end or split a line, or hide in a literal. DEL is an ordinary character of
// the code page and may stand in a literal (a stored name may hold it).
bool IsControl(unsigned char c) noexcept { return c < 0x20; }

bool StartsWith(std::string_view s, std::string_view p) noexcept { return s.substr(0, p.size()) == p; }

// Reads an identifier at the front of s; its length (0: none).
std::size_t IdentifierLength(std::string_view s) noexcept {
    std::size_t n = 0;
    while (n < s.size() && IsIdentifierByte(static_cast<unsigned char>(s[n]))) ++n;
    return n;
}

// A string literal at the front of s ("..." with "" inside); its length with both quotes, or
// 0 when there is none. value receives the undoubled inside.
std::size_t LiteralLength(std::string_view s, std::string& value) {
    value.clear();
    if (s.empty() || s[0] != '"') return 0;
    for (std::size_t i = 1; i < s.size(); ++i) {
        if (s[i] != '"') {
            value.push_back(s[i]);
            continue;
        }
        if (i + 1 < s.size() && s[i + 1] == '"') {
            value.push_back('"');
            ++i;
            continue;
        }
        return i + 1;
    }
    return 0;
}

class Checker {
public:
    explicit Checker(VbCheckResult& result) : mResult(result) {}

    void Line(std::size_t number, std::string_view line) {
        mLine = number;
        mText = line;
        if (line.size() > kMaxLine) return Fail("line longer than 1023 characters");
        for (std::size_t i = 0; i < line.size(); ++i) {
            const auto c = static_cast<unsigned char>(line[i]);
            if (IsControl(c)) return Fail("control character " + std::to_string(c) + " at " + std::to_string(i + 1));
        }
        if (mContinued) return ContinuedLiteral(line);
        if (mInEnum) return EnumLine(line);
        if (line.empty()) return;
        if (line[0] == '\'') return Other();
        if (StartsWith(line, "Attribute ")) return AttributeLine(line);
        mAttributesDone = true;
        if (line == "Option Explicit") {
            if (mOptionExplicit) return Fail("second Option Explicit");
            if (mDeclarations) return Fail("Option Explicit after a declaration");
            mOptionExplicit = true;
            return;
        }
        if (StartsWith(line, "#Const ")) return ConditionalConst(line.substr(7));
        if (StartsWith(line, "Private Const MyName As String = ")) return PrivateMyName(line.substr(33));
        if (StartsWith(line, "Public Const ")) return PublicConst(line.substr(13));
        if (StartsWith(line, "Public Enum ")) return EnumStart(line.substr(12));
        Fail("not a line of the generated subset");
    }

    void End() {
        mLine = 0;
        mText = {};
        if (mContinued) Fail("continued constant without its last line");
        if (mInEnum) Fail("Enum block without End Enum");
        if (mResult.ModuleName.empty()) Fail("no Attribute VB_Name line");
        if (!mOptionExplicit) Fail("no Option Explicit");
    }

private:
    void Fail(std::string reason) { mResult.Issues.push_back({mLine, std::move(reason), std::string(mText)}); }

    void Other() { mAttributesDone = true; }

    // A new module-level name: valid and not yet used without letter case.
    bool Declare(std::string_view name, const char* what) {
        if (!IsVbIdentifier(name)) {
            Fail(std::string("invalid ") + what + " name");
            return false;
        }
        if (IsVbReservedWord(name)) {
            Fail(std::string(what) + " name is a reserved word");
            return false;
        }
        if (!mNames.insert(VbUpper(name)).second) {
            Fail(std::string("duplicate ") + what + " name");
            return false;
        }
        return true;
    }

    void AttributeLine(std::string_view line) {
        if (mAttributesDone) return Fail("Attribute line after the module's first lines");
        constexpr std::string_view head = "Attribute VB_Name = ";
        if (!StartsWith(line, head)) return Fail("unknown Attribute");
        if (!mResult.ModuleName.empty()) return Fail("second Attribute VB_Name");
        std::string value;
        const auto rest = line.substr(head.size());
        const auto n = LiteralLength(rest, value);
        if (n == 0 || n != rest.size()) return Fail("Attribute VB_Name without a literal");
        if (!IsVbIdentifier(value)) return Fail("VB_Name is no identifier");
        mResult.ModuleName = value;
    }

    void ConditionalConst(std::string_view rest) {
        auto n = IdentifierLength(rest);
        if (n == 0 || !IsVbIdentifier(rest.substr(0, n))) return Fail("#Const without a name");
        rest.remove_prefix(n);
        if (!StartsWith(rest, " = ")) return Fail("#Const without \" = \"");
        rest.remove_prefix(3);
        for (;;) {
            n = IdentifierLength(rest);
            if (n == 0 || !IsVbIdentifier(rest.substr(0, n)))
                return Fail("#Const expression is not names joined by Or");
            rest.remove_prefix(n);
            if (rest.empty()) return;
            if (!StartsWith(rest, " Or ")) return Fail("#Const expression is not names joined by Or");
            rest.remove_prefix(4);
        }
    }

    void PrivateMyName(std::string_view rest) {
        std::string value;
        const auto n = LiteralLength(rest, value);
        if (n == 0 || n != rest.size()) return Fail("MyName without a closed literal");
        if (!IsVbLiteralBody(rest.substr(1, n - 2))) return Fail("invalid literal");
        mDeclarations = true;
        if (!Declare("MyName", "constant")) return;
    }

    void PublicConst(std::string_view rest) {
        const auto n = IdentifierLength(rest);
        if (n == 0 || n == rest.size() || rest[n] != ' ') return Fail("invalid constant name");
        const auto name = rest.substr(0, n);
        rest.remove_prefix(n);
        while (!rest.empty() && rest[0] == ' ') rest.remove_prefix(1);
        if (!StartsWith(rest, "As String = ")) return Fail("constant is not \"As String = \"");
        rest.remove_prefix(12);
        std::string value;
        const auto len = LiteralLength(rest, value);
        if (len == 0) return Fail("constant without a closed literal");
        if (len != rest.size() && rest.substr(len) != kContinuation) return Fail("text after the constant's literal");
        if (!IsVbLiteralBody(rest.substr(1, len - 2))) return Fail("invalid literal");
        mDeclarations = true;
        mContinued = len != rest.size();
        mContinuations = 0;
        // Listed even when its name is rejected, so that callers can still compare values.
        mResult.Constants.push_back({std::string(name), std::move(value)});
        if (name.size() > kMaxIdentifier) return Fail("constant name longer than 255 characters");
        Declare(name, "constant");
    }

    // A line of a constant continued with "& _": indentation, a literal, and " & _" again
    // unless it is the last; at most 24 of them.
    void ContinuedLiteral(std::string_view line) {
        if (++mContinuations > kMaxContinuations) {
            mContinued = false;
            return Fail("more than 24 line continuations");
        }
        while (!line.empty() && line[0] == ' ') line.remove_prefix(1);
        std::string value;
        const auto len = LiteralLength(line, value);
        if (len == 0) {
            mContinued = false;
            return Fail("continuation line without a closed literal");
        }
        mContinued = len != line.size();
        if (mContinued && line.substr(len) != kContinuation) {
            mContinued = false;
            return Fail("text after a continued literal");
        }
        if (!IsVbLiteralBody(line.substr(1, len - 2))) return Fail("invalid literal");
        mResult.Constants.back().Value += value;
    }

    void EnumStart(std::string_view rest) {
        if (!StartsWith(rest, "gt_")) return Fail("enumeration name without gt_");
        mDeclarations = true;
        mInEnum = true;
        mMembers.clear();
        mResult.Enums.push_back({std::string(rest), {}});
        Declare(rest, "enumeration");
    }

    void EnumLine(std::string_view line) {
        if (line == "End Enum") {
            mInEnum = false;
            // The language takes no Enum without a member.
            if (mMembers.empty()) Fail("an Enum without a member");
            return;
        }
        if (!StartsWith(line, "  ")) return Fail("line inside an Enum block is no member");
        auto rest = line.substr(2);
        std::string name;
        if (!rest.empty() && rest[0] == '[') {
            const auto close = rest.find(']');
            if (close == std::string_view::npos) return Fail("bracketed member without ]");
            name = std::string(rest.substr(1, close - 1));
            if (name.empty()) return Fail("empty bracketed member");
            rest.remove_prefix(close + 1);
        } else {
            const auto n = IdentifierLength(rest);
            name = std::string(rest.substr(0, n));
            if (!IsVbIdentifier(name)) return Fail("invalid member name");
            if (IsVbReservedWord(name)) return Fail("member name is a reserved word");
            rest.remove_prefix(n);
        }
        if (!StartsWith(rest, " = ")) return Fail("member without \" = \"");
        rest.remove_prefix(3);
        std::int64_t value = 0;
        const auto* first = rest.data();
        const auto* last = rest.data() + rest.size();
        const auto [ptr, ec] = std::from_chars(first, last, value);
        if (rest.empty() || ec != std::errc() || ptr != last || rest[0] == '+') {
            return Fail("member value is no whole number");
        }
        if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
            return Fail("member value outside the Long range");
        }
        if (!mMembers.insert(VbUpper(name)).second) return Fail("duplicate member name");
        mResult.Enums.back().Members.push_back({std::move(name), value});
    }

    VbCheckResult& mResult;
    std::size_t mLine = 0;
    std::string_view mText;
    bool mAttributesDone = false;
    bool mOptionExplicit = false;
    bool mDeclarations = false;
    bool mInEnum = false;
    bool mContinued = false;  // the last line ended with " & _"
    std::size_t mContinuations = 0;
    std::set<std::string> mNames;
    std::set<std::string> mMembers;
};

}  // namespace

bool IsVbIdentifier(std::string_view bytes) noexcept {
    if (bytes.empty() || bytes.size() > kMaxIdentifier) return false;
    if (!IsLetter(static_cast<unsigned char>(bytes[0]))) return false;
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return IsIdentifierByte(static_cast<unsigned char>(c)); });
}

bool IsVbReservedWord(std::string_view bytes) {
    static const std::set<std::string> words = {
        "ADDRESSOF",  "AND",        "ANY",      "AS",      "BOOLEAN", "BYREF",   "BYTE",       "BYVAL",
        "CALL",       "CASE",       "CBOOL",    "CBYTE",   "CCUR",    "CDATE",   "CDBL",       "CDEC",
        "CINT",       "CLNG",       "CLOSE",    "CONST",   "CSNG",    "CSTR",    "CURRENCY",   "CVAR",
        "CVERR",      "DATE",       "DEBUG",    "DECIMAL", "DECLARE", "DEFBOOL", "DEFBYTE",    "DEFCUR",
        "DEFDATE",    "DEFDBL",     "DEFDEC",   "DEFINT",  "DEFLNG",  "DEFOBJ",  "DEFSNG",     "DEFSTR",
        "DEFVAR",     "DIM",        "DO",       "DOUBLE",  "EACH",    "ELSE",    "ELSEIF",     "EMPTY",
        "END",        "ENUM",       "EQV",      "ERASE",   "ERROR",   "EVENT",   "EXIT",       "FALSE",
        "FOR",        "FRIEND",     "FUNCTION", "GET",     "GLOBAL",  "GOSUB",   "GOTO",       "IF",
        "IMP",        "IMPLEMENTS", "IN",       "INPUT",   "INTEGER", "IS",      "LET",        "LIKE",
        "LOCK",       "LONG",       "LOOP",     "LSET",    "ME",      "MOD",     "NEW",        "NEXT",
        "NOT",        "NOTHING",    "NULL",     "ON",      "OPEN",    "OPTION",  "OPTIONAL",   "OR",
        "PARAMARRAY", "PRESERVE",   "PRINT",    "PRIVATE", "PUBLIC",  "PUT",     "RAISEEVENT", "REDIM",
        "REM",        "RESUME",     "RETURN",   "RSET",    "SEEK",    "SELECT",  "SET",        "SINGLE",
        "STATIC",     "STEP",       "STOP",     "STRING",  "SUB",     "THEN",    "TO",         "TRUE",
        "TYPE",       "TYPEOF",     "UNLOCK",   "UNTIL",   "VARIANT", "WEND",    "WHILE",      "WITH",
        "WITHEVENTS", "WRITE",      "XOR"};
    return words.count(VbUpper(bytes)) != 0;
}

bool IsVbLiteralBody(std::string_view bytes) noexcept {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (IsControl(c)) return false;
        if (c == '"') {
            if (i + 1 >= bytes.size() || bytes[i + 1] != '"') return false;
            ++i;
        }
    }
    return true;
}

std::string VbUpper(std::string_view bytes) {
    std::string out(bytes);
    for (auto& ch : out) {
        auto c = static_cast<unsigned char>(ch);
        if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 0x20);
        else if (c >= 0xE0 && c <= 0xFE && c != 0xF7) c = static_cast<unsigned char>(c - 0x20);
        else if (c == 0x9A || c == 0x9C || c == 0x9E) c = static_cast<unsigned char>(c - 0x10);
        else if (c == 0xFF) c = 0x9F;
        ch = static_cast<char>(c);
    }
    return out;
}

VbCheckResult CheckVbModule(std::string_view bytes) {
    VbCheckResult result;
    Checker checker(result);
    if (bytes.empty()) {
        result.Issues.push_back({0, "empty module", {}});
        return result;
    }
    std::size_t start = 0;
    std::size_t number = 0;
    while (start < bytes.size()) {
        ++number;
        const auto lf = bytes.find('\n', start);
        if (lf == std::string_view::npos) {
            result.Issues.push_back({number, "last line without CR LF", std::string(bytes.substr(start))});
            checker.Line(number, bytes.substr(start));
            break;
        }
        if (lf == start || bytes[lf - 1] != '\r') {
            result.Issues.push_back(
                {number, "line feed without carriage return", std::string(bytes.substr(start, lf - start))});
            checker.Line(number, bytes.substr(start, lf - start));
        } else {
            // A lone CR inside the line is caught as a control character.
            checker.Line(number, bytes.substr(start, lf - 1 - start));
        }
        start = lf + 1;
    }
    result.Lines = number;
    checker.End();
    return result;
}

std::string VbCheckResult::Describe(std::size_t maxIssues) const {
    std::string out;
    for (std::size_t i = 0; i < Issues.size() && i < maxIssues; ++i) {
        const auto& issue = Issues[i];
        out += "line " + std::to_string(issue.Line) + ": " + issue.Reason + ": [";
        for (const unsigned char c : issue.Text.substr(0, 200)) {
            if (c >= 0x20 && c < 0x7F) {
                out += static_cast<char>(c);
            } else {
                static constexpr char kHex[] = "0123456789ABCDEF";
                out += "\\x";
                out += kHex[c >> 4];
                out += kHex[c & 15];
            }
        }
        out += issue.Text.size() > 200 ? "...]\n" : "]\n";
    }
    if (Issues.size() > maxIssues) out += "... and " + std::to_string(Issues.size() - maxIssues) + " more\n";
    return out;
}

}  // namespace morvane::faults
