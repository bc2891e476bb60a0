#pragma once
// The inside of the query shapes (JetQueryShape.h): the inputs of a query and the columns they
// give, and the parts of a SELECT text. Only the query shapes' own files include it.

#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "jet/engine/JetQueryShape.h"
#include "jet/engine/JetSqlScanner.h"

namespace morvane::queryshape {

inline bool SameName(TextView a, TextView b) { return CompareNoCase(a, b) == 0; }

inline Text WithoutBrackets(TextView s) {
    Text out;
    for (char16_t c : s)
        if (c != u'[' && c != u']') out.push_back(c);
    return out;
}

struct Input {
    Text Name;   // the table or query
    Text Alias;  // how the query refers to it
    std::optional<std::vector<Text>> Fields;
};

struct Column {
    Text Name;
    Text Qualifier;  // for column references: the input as the query names it
    bool Reference = false;
};

class Shaper {
public:
    Shaper(const InputFieldsFn& fieldsOf) : mFieldsOf(fieldsOf) {}

    std::vector<Input> Inputs;
    bool LooseTables = false;  // union texts: any known table or query qualifies a field

    const Input* FindInput(TextView name) const {
        for (const auto& in : Inputs)
            if (SameName(in.Alias, name)) return &in;
        for (const auto& in : Inputs)
            if (SameName(in.Name, name)) return &in;
        return nullptr;
    }

    bool HasField(const std::vector<Text>& fields, TextView f) const {
        return std::any_of(fields.begin(), fields.end(), [&](const Text& x) { return SameName(x, f); });
    }

    std::optional<std::vector<Text>> KnownObjectFields(const Text& name) const {
        if (!mFieldsOf) return std::nullopt;
        return mFieldsOf(name);
    }

    // Expands T.* (or * with an empty table) into columns.
    void Expand(const Text& table, std::vector<Column>& out) const {
        if (table.empty()) {
            for (const auto& in : Inputs)
                if (in.Fields)
                    for (const auto& f : *in.Fields) out.push_back({f, in.Alias, true});
            return;
        }
        if (const Input* in = FindInput(table)) {
            if (in->Fields)
                for (const auto& f : *in->Fields) out.push_back({f, in->Alias, true});
            return;
        }
        if (auto fields = KnownObjectFields(table))
            for (const auto& f : *fields) out.push_back({f, table, true});
    }

    void AddColumn(const Text& expression, const Text& alias, std::vector<Column>& out) {
        if (!alias.empty()) {
            out.push_back({alias, {}, false});
            return;
        }
        SqlNameRef ref;
        if (IsSingleReference(expression, ref)) {
            if (ref.Star) {
                Expand(ref.Parts.empty() ? Text() : ref.Parts[0], out);
                return;
            }
            if (ref.Parts.size() == 2) {
                out.push_back({ref.Parts[1], ref.Parts[0], true});
                return;
            }
            Text qualifier;
            for (const auto& in : Inputs)
                if (in.Fields && HasField(*in.Fields, ref.Parts[0])) {
                    qualifier = in.Alias;
                    break;
                }
            out.push_back({ref.Parts[0], qualifier, true});
            return;
        }
        out.push_back({T("Expr") + NumberText(mNextExpr++), {}, false});
    }

    // A name reference that is a field of an input (or an output alias), not a parameter.
    bool IsField(const SqlNameRef& ref, const std::vector<Text>& aliases) const {
        if (ref.Parts.size() == 1) {
            const Text& f = ref.Parts[0];
            if (HasField(aliases, f)) return true;
            bool unknown = false;
            for (const auto& in : Inputs) {
                if (!in.Fields) {
                    unknown = true;
                    continue;
                }
                if (HasField(*in.Fields, f)) return true;
            }
            if (FindInput(f)) return true;
            if (LooseTables && KnownObjectFields(f)) return true;  // FROM x in a union's text
            return unknown;
        }
        if (const Input* in = FindInput(ref.Parts[0])) {
            return !in->Fields || HasField(*in->Fields, ref.Parts[1]);
        }
        if (LooseTables) {
            if (auto fields = KnownObjectFields(ref.Parts[0])) return HasField(*fields, ref.Parts[1]);
        }
        return false;
    }

    void ScanParameters(TextView expression, const std::vector<Text>& declared, const std::vector<Text>& aliases,
                        std::vector<Text>& params) const {
        for (const SqlNameRef& ref : NameReferences(expression)) {
            if (ref.Function || ref.Star || ref.Parts.empty()) continue;
            if (IsField(ref, aliases)) continue;
            const Text bare = WithoutBrackets(ref.Written);
            auto same = [&](const Text& d) { return SameName(WithoutBrackets(d), bare); };
            if (std::any_of(declared.begin(), declared.end(), same)) continue;
            const Text name = ref.Parts.size() == 1 ? ref.Parts[0] : ref.Written;
            if (std::any_of(params.begin(), params.end(), same)) continue;
            params.push_back(name);
        }
    }

    std::vector<Text> Names(const std::vector<Column>& cols) const {
        std::map<Text, int> counts;
        for (const auto& c : cols) ++counts[CaseFold(c.Name)];
        std::vector<Text> out;
        for (const auto& c : cols) {
            if (c.Reference && !c.Qualifier.empty() && counts[CaseFold(c.Name)] > 1)
                out.push_back(c.Qualifier + u"." + c.Name);
            else out.push_back(c.Name);
        }
        return out;
    }

    int mNextExpr = 1000;

private:
    const InputFieldsFn& mFieldsOf;
};

inline bool IsWord(const SqlToken& t, const char* word) {
    return t.Kind == SqlTokenKind::Name && !t.Bracketed && SameName(t.Value, T(word));
}

struct SelectText {
    std::vector<std::pair<Text, Text>> Items;  // expression, alias
    std::vector<std::pair<Text, Text>> From;   // name, alias
    Text Object;                               // TABLE x or a bare name
};

// The select list and FROM list of the first SELECT in a text.
[[nodiscard]] SelectText ParseFirstSelect(TextView sql);
// The result fields of a SELECT text (a union part or a derived table).
[[nodiscard]] std::vector<Text> SelectFields(TextView sql, const InputFieldsFn& fieldsOf);
// The values of a heading list (strings and numbers, a number with its sign) in
// toks[begin, end).
[[nodiscard]] std::vector<Text> HeadingValues(const std::vector<SqlToken>& toks, std::size_t begin, std::size_t end);
// Older files keep a crosstab's fixed column headings in the pivot expression itself:
// `expression In (value, …)`, the In at bracket depth 0 and its list closing the expression.
[[nodiscard]] bool PivotInList(TextView expression, std::vector<Text>& headings);

}  // namespace morvane::queryshape
