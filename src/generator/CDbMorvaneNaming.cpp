// Constant names and the layout of constant lines.
#include "generator/CDbMorvane.h"
#include "generator/ModuleText.h"
#include "generator/SchemaRules.h"
#include "generator/VbCode.h"
#include "text/Err.h"

namespace morvane {

namespace {

// Turns the names of tables, queries, fields and parameters into constant lines. A head such as
// "Public Const TDEF_" plus a stem is made unique through mModuleNames, padded to kConstColumn and
// handed to ConstLine with its value. Trimmed of that padding, the same head is the prefix for the
// object's fields and parameters, so it has to be made first. Run clears mModuleNames before each
// module, so uniqueness holds within one module, not across both.
constexpr std::u16string_view kPublicConst = u"Public Const ";

}  // namespace

bool CDbMorvane::HasKnownPrefix(const Text& name, const Dictionary& prefixes) const {
    return morvane::HasKnownPrefix(name, prefixes);
}

std::int32_t CDbMorvane::PrefixLengthOf(const Text& name, const Dictionary& prefixes) const {
    const auto length = KnownPrefixLength(name, prefixes);
    return length ? static_cast<std::int32_t>(*length) : mPrefixLen;
}

// Run creates the dictionary in its first step. Before that this raises ObjectNotSet, which the
// block builders catch.
Dictionary& CDbMorvane::UsedNames() {
    if (!mUsedNames) {
        Raise(errc::ObjectNotSet, u"CDbMorvane.MakeConstName");
    }
    return *mUsedNames;
}

Text CDbMorvane::UniqueNamePart(const Text& namePart) {
    // namePart must begin with the 13 characters of kPublicConst: they are cut off so that the
    // registry sees the bare constant name, and put back on return.
    const Text constName = Mid(namePart, kPublicConst.size());
    const Text unique = mModuleNames.MakeUnique(constName);
    if (unique != constName) {
        TraceRunWarning(
            u"CDbMorvane.UniqueNamePart",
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

Text CDbMorvane::ConstLine(const Text& paddedNamePart, const Text& value) {
    // The bare name is for the warnings only; ConstLineText gets the padded text.
    const Text constName = TrimTrailingSpaces(Mid(paddedNamePart, kPublicConst.size()));
    if (!AnsiHoldsAll(value)) {
        ++mOutcome.UnmatchableNames;
        TraceRunWarning(u"CDbMorvane.ConstLine", u"The name " + value +
                                                     u" holds characters that Windows-1252 cannot hold; the constant " +
                                                     constName + u" can never match it");
    }
    auto lines = ConstLineText(paddedNamePart, value);
    if (!lines) {
        TraceRunWarning(u"CDbMorvane.ConstLine", mBlockObject + u": the name " + Left(value, 64) + u"... (" +
                                                     NumberText(static_cast<std::int64_t>(value.size())) +
                                                     u" characters) is too long for a constant, even continued over " +
                                                     NumberText(static_cast<std::int64_t>(kMaxContinuations)) +
                                                     u" lines; " + constName + u" is left out");
        return {};
    }
    return std::move(*lines);
}

Text CDbMorvane::FieldConstLine(const Text& fieldPrefix, const Text& fieldName) {
    Text namePart;
    Step([&] {
        // A field follows its object's suffix: under the head TDEF_Customer_2, a field Id becomes
        // TDEF_Customer_2_Id.
        namePart = PadToColumn(UniqueNamePart(fieldPrefix + u"_" + CleanIdentifierPart(fieldName)), kConstColumn);
    });
    return ConstLine(namePart, fieldName);
}

Text CDbMorvane::ParamConstLine(const Text& fieldPrefix, const Text& paramName) {
    Text cleaned;
    Step([&] { cleaned = ParamNameText(paramName); });
    Text namePart;
    Step([&] {
        // The "_P_" keeps a parameter apart from a field of the same name: Id gives _Id as a field
        // and _P_Id as a parameter.
        namePart = PadToColumn(UniqueNamePart(fieldPrefix + u"_P_" + CleanIdentifierPart(cleaned)), kConstColumn);
    });
    return ConstLine(namePart, cleaned);
}

}  // namespace morvane
