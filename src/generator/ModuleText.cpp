#include "generator/ModuleText.h"

#include "platform/ProgramPath.h"
#include "generator/VbCode.h"
#include "text/Text.h"

namespace morvane {

const Text& StarLine() {
    static const Text line = u"'" + Text(79, u'*');
    return line;
}

const Text& HeaderTopRule() {
    static const Text line = u"'" + Text(78, u'*');
    return line;
}

const Text& HeaderDashRule() {
    static const Text line = u"'** " + Text(76, u'-');
    return line;
}

Text SectionBanner(const Text& title, std::size_t before, std::size_t after) {
    return u"'" + Text(18, u'*') + Text(before, u' ') + title + Text(after, u' ') + Text(21, u'*');
}

Text ModuleNameFromPath(const Text& path) {
    // The front ends join the module paths with the system's separator; only that one counts.
    const auto slash = path.find_last_of(platform::kDirectorySeparator);
    Text name = slash == Text::npos ? path : path.substr(slash + 1);
    const auto dot = name.find(u'.');
    if (dot != Text::npos) {
        name = name.substr(0, dot);
    }
    return name;
}

Text PadToColumn(const Text& text, std::int32_t width) {
    const std::int64_t n = static_cast<std::int64_t>(width) - static_cast<std::int64_t>(text.size());
    if (n > 0) {
        return text + Text(static_cast<std::size_t>(n), u' ');
    }
    return text + u"  ";
}

std::optional<Text> ConstLineText(const Text& paddedNamePart, TextView value) {
    const Text body = QuoteLiteralBody(value);
    Text first = paddedNamePart + u"As String = \"";
    if (first.size() + body.size() + 1 <= kMaxSourceLine) {
        return first + body + u"\"";
    }
    // The literal's pieces: a doubled quote and a surrogate pair are one piece each.
    auto pieceLength = [&](std::size_t at) -> std::size_t {
        const char16_t u = body[at];
        if (at + 1 < body.size()) {
            if (u == u'"' && body[at + 1] == u'"') return 2;
            if (u >= 0xD800 && u <= 0xDBFF && body[at + 1] >= 0xDC00 && body[at + 1] <= 0xDFFF) return 2;
        }
        return 1;
    };
    constexpr std::u16string_view kJoin = u"\" & _";
    const Text continuationLead = Text(kContinuationColumn, u' ') + u"\"";
    Text out;
    Text line = std::move(first);
    std::size_t at = 0;
    for (std::size_t lines = 1;; ++lines) {
        if (line.size() + (body.size() - at) + 1 <= kMaxSourceLine) {
            out += line;
            out.append(body, at, Text::npos);
            out += u"\"";
            return out;
        }
        if (lines > kMaxContinuations || line.size() + kJoin.size() >= kMaxSourceLine) return std::nullopt;
        const std::size_t room = kMaxSourceLine - kJoin.size() - line.size();
        std::size_t end = at;
        while (end < body.size() && end - at + pieceLength(end) <= room) end += pieceLength(end);
        if (end == at) return std::nullopt;
        out += line;
        out.append(body, at, end - at);
        out += kJoin;
        out += u"\r\n";
        at = end;
        line = continuationLead;
    }
}

void AppendConstLine(cStringBuffer& buffer, const Text& constLines) {
    if (!constLines.empty()) buffer.AppendLine(constLines);
}

Text TrimTrailingSpaces(const Text& text) {
    const auto end = text.find_last_not_of(u' ');
    return end == Text::npos ? Text() : text.substr(0, end + 1);
}

Text MakeConstName(const Text& name, Dictionary& usedNames, std::int32_t prefixLen, std::int32_t threshold) {
    // The threshold is measured on what follows the prefix, as for a prefix of kPrefixLen.
    const Text tail = Mid(name, static_cast<std::size_t>(prefixLen < 0 ? 0 : prefixLen));
    if (static_cast<std::int64_t>(tail.size()) + kPrefixLen < threshold) {
        return CleanIdentifierPart(tail);
    }
    Text abbreviation;
    for (const char16_t unit : tail) {
        if (unit == UpperUnit(unit)) abbreviation.push_back(unit);
    }
    abbreviation = CleanIdentifierPart(abbreviation);
    Text candidate = abbreviation;
    for (std::int64_t counter = 1; usedNames.Exists(candidate); ++counter) {
        candidate += NumberText(counter);
    }
    usedNames.Add(candidate, candidate);
    return candidate;
}

Text ParamNameText(const Text& paramName) {
    return ReplaceAll(ReplaceAll(ReplaceAll(paramName, u".", u"_"), u"[", u""), u"]", u"");
}

}  // namespace morvane
