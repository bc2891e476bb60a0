// Constant names and the layout of constant lines.
#include "generator/CDbMorvane.h"
#include "generator/GeneratorTrace.h"
#include "generator/SchemaRules.h"
#include "generator/VbCode.h"
#include "text/Err.h"

namespace morvane {

namespace {

constexpr std::u16string_view kPublicConst = u"Public Const ";

}  // namespace

bool CDbMorvane::HasKnownPrefix(const Text& name, const Dictionary& prefixes) const {
    return morvane::HasKnownPrefix(name, prefixes, mPrefixLen);
}

Text CDbMorvane::MakeConstName(const Text& name, std::int32_t threshold) {
    const Text tail = Mid(name, static_cast<std::size_t>(mPrefixLen));
    if (static_cast<std::int64_t>(name.size()) < threshold) {
        return CleanIdentifierPart(tail);
    }
    Text abbreviation;
    for (const char16_t unit : tail) {
        if (unit == UpperUnit(unit)) abbreviation.push_back(unit);
    }
    abbreviation = CleanIdentifierPart(abbreviation);
    if (!mUsedNames) {
        Raise(errc::ObjectNotSet, u"CDbMorvane.MakeConstName");
    }
    Text candidate = abbreviation;
    for (std::int64_t counter = 1; mUsedNames->Exists(candidate); ++counter) {
        candidate += NumberText(counter);
    }
    mUsedNames->Add(candidate, candidate);
    return candidate;
}

Text CDbMorvane::PadToColumn(const Text& text, std::int32_t width) {
    const std::int64_t n = static_cast<std::int64_t>(width) - static_cast<std::int64_t>(text.size());
    if (n > 0) {
        return text + Text(static_cast<std::size_t>(n), u' ');
    }
    return text + u"  ";
}

Text CDbMorvane::UniqueNamePart(const Text& namePart) {
    const Text constName = Mid(namePart, kPublicConst.size());
    const Text unique = mModuleNames.MakeUnique(constName);
    if (unique != constName) {
        TraceWarning(u"CDbMorvane.UniqueNamePart",
                     u"Constant name " + constName + u" is already used in this module or too long; written as " + unique);
    }
    return Text(kPublicConst) + unique;
}

Text CDbMorvane::TableConstHead(const Text& stem) {
    return PadToColumn(UniqueNamePart(u"Public Const TDEF_" + stem), 60);
}

Text CDbMorvane::QueryConstHead(const Text& stem) {
    return PadToColumn(UniqueNamePart(u"Public Const QDEF_" + stem), 60);
}

Text CDbMorvane::FieldConstLine(const Text& fieldPrefix, const Text& fieldName) {
    Text namePart;
    Step([&] { namePart = PadToColumn(UniqueNamePart(fieldPrefix + u"_" + CleanIdentifierPart(fieldName)), 60); });
    return namePart + u"As String = \"" + QuoteLiteralBody(fieldName) + u"\"";
}

Text CDbMorvane::ParamConstLine(const Text& fieldPrefix, const Text& paramName) {
    Text cleaned;
    Step([&] { cleaned = ReplaceAll(ReplaceAll(ReplaceAll(paramName, u".", u"_"), u"[", u""), u"]", u""); });
    Text namePart;
    Step([&] { namePart = PadToColumn(UniqueNamePart(fieldPrefix + u"_P_" + CleanIdentifierPart(cleaned)), 60); });
    return namePart + u"As String = \"" + QuoteLiteralBody(cleaned) + u"\"";
}

}  // namespace morvane
