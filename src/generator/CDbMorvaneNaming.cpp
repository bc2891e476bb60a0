// Constant names and the layout of constant lines.
#include "generator/CDbMorvane.h"
#include "generator/ModuleText.h"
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

Dictionary& CDbMorvane::UsedNames() {
    if (!mUsedNames) {
        Raise(errc::ObjectNotSet, u"CDbMorvane.MakeConstName");
    }
    return *mUsedNames;
}

Text CDbMorvane::UniqueNamePart(const Text& namePart) {
    const Text constName = Mid(namePart, kPublicConst.size());
    const Text unique = mModuleNames.MakeUnique(constName);
    if (unique != constName) {
        TraceRunWarning(u"CDbMorvane.UniqueNamePart",
                        u"Constant name " + constName + u" is already used in this module or too long; written as " + unique);
    }
    return Text(kPublicConst) + unique;
}

Text CDbMorvane::TableConstHead(const Text& stem) {
    return PadToColumn(UniqueNamePart(u"Public Const TDEF_" + stem), kConstColumn);
}

Text CDbMorvane::QueryConstHead(const Text& stem) {
    return PadToColumn(UniqueNamePart(u"Public Const QDEF_" + stem), kConstColumn);
}

Text CDbMorvane::FieldConstLine(const Text& fieldPrefix, const Text& fieldName) {
    Text namePart;
    Step([&] { namePart = PadToColumn(UniqueNamePart(fieldPrefix + u"_" + CleanIdentifierPart(fieldName)), kConstColumn); });
    return namePart + u"As String = \"" + QuoteLiteralBody(fieldName) + u"\"";
}

Text CDbMorvane::ParamConstLine(const Text& fieldPrefix, const Text& paramName) {
    Text cleaned;
    Step([&] { cleaned = ParamNameText(paramName); });
    Text namePart;
    Step([&] { namePart = PadToColumn(UniqueNamePart(fieldPrefix + u"_P_" + CleanIdentifierPart(cleaned)), kConstColumn); });
    return namePart + u"As String = \"" + QuoteLiteralBody(cleaned) + u"\"";
}

}  // namespace morvane
