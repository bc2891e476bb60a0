#include "generator/ModuleText.h"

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
    const auto slash = path.find_last_of(u'/');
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

Text TrimTrailingSpaces(const Text& text) {
    const auto end = text.find_last_not_of(u' ');
    return end == Text::npos ? Text() : text.substr(0, end + 1);
}

Text MakeConstName(const Text& name, Dictionary& usedNames, std::int32_t prefixLen, std::int32_t threshold) {
    const Text tail = Mid(name, static_cast<std::size_t>(prefixLen));
    if (static_cast<std::int64_t>(name.size()) < threshold) {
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
