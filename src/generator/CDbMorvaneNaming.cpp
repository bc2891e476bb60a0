// Constant names and the layout of constant lines.
#include <algorithm>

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

const Text& CDbMorvane::FieldConst(const Text& fieldPrefix, TextView fieldName) {
    return MemberConst(fieldPrefix, u"_", fieldName, fieldName);
}

const Text& CDbMorvane::ParamConst(const Text& fieldPrefix, const Text& paramName) {
    Text cleaned;
    Step([&] { cleaned = ParamNameText(paramName); });
    return MemberConst(fieldPrefix, u"_P_", cleaned, cleaned);
}

const Text& CDbMorvane::MemberConst(const Text& fieldPrefix, std::u16string_view infix, TextView name, TextView value) {
    // What ConstLine(PadToColumn(UniqueNamePart(fieldPrefix + infix + clean name)), value) gives,
    // built in the kept room: the usual constant costs no allocation.
    Text& line = mConstLine;
    line.clear();
    const bool named = Step([&] {
        mConstName.assign(TextView(fieldPrefix).substr(std::min(fieldPrefix.size(), kPublicConst.size())));
        mConstName += infix;
        AppendCleanIdentifierPart(mConstName, name);
        if (!mModuleNames.MakeUniqueInto(mConstName, mUniqueName)) {
            TraceRunWarning(u"CDbMorvane.UniqueNamePart",
                            u"Constant name " + mConstName +
                                u" is already used in this module or too long; written as " + mUniqueName);
        }
        line.assign(kPublicConst);
        line += mUniqueName;
        const std::size_t column = static_cast<std::size_t>(kConstColumn);
        if (line.size() < column) {
            line.append(column - line.size(), u' ');
        } else {
            line += u"  ";
        }
    });
    if (!named) line.clear();  // a name part that failed is left out, as an empty one
    const std::size_t namePartLength = line.size();
    if (!AnsiHoldsAll(value)) {
        const Text constName = TrimTrailingSpaces(Mid(line, kPublicConst.size()));
        ++mOutcome.UnmatchableNames;
        TraceRunWarning(u"CDbMorvane.ConstLine", u"The name " + Text(value) +
                                                     u" holds characters that Windows-1252 cannot hold; the constant " +
                                                     constName + u" can never match it");
    }
    line += u"As String = \"";
    AppendQuotedLiteralBody(line, value);
    if (line.size() + 1 <= kMaxSourceLine) {
        line += u'"';
        return line;
    }
    // Too long for one line: continued as ConstLine does it.
    const Text namePart = line.substr(0, namePartLength);
    line.clear();
    auto lines = ConstLineText(namePart, value);
    if (!lines) {
        const Text constName = TrimTrailingSpaces(Mid(namePart, kPublicConst.size()));
        TraceRunWarning(u"CDbMorvane.ConstLine", mBlockObject + u": the name " + Left(value, 64) + u"... (" +
                                                     NumberText(static_cast<std::int64_t>(value.size())) +
                                                     u" characters) is too long for a constant, even continued over " +
                                                     NumberText(static_cast<std::int64_t>(kMaxContinuations)) +
                                                     u" lines; " + constName + u" is left out");
        return line;
    }
    line = std::move(*lines);
    return line;
}

}  // namespace morvane
