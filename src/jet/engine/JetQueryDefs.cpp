/*
 * Turns a saved query's catalog entry into the fields and parameters its definition shows. Fields
 * and Parameters both go through Shape, which calls ShapeOf on first use and keeps the result, so
 * later calls neither read the rows nor warn again. ShapeOf reads the stored rows, hands
 * BuildQueryShape two callbacks that look inputs up through JetObjects, and afterwards completes
 * the shape with what those lookups said about unknown and doubtful inputs.
 */
#include "jet/engine/JetQueryDefs.h"

#include <algorithm>
#include <map>

#include "jet/engine/JetObjects.h"
#include "jet/engine/JetProperties.h"
#include "jet/engine/JetQueryShape.h"
#include "jet/format/JetCatalog.h"
#include "text/Err.h"

namespace morvane::jetsource {

using namespace jetwire;

QueryType QueryTypeOf(std::int32_t flags) {
    namespace objflag = jetformat::objflag;
    // Bits outside the mask play no part, and a value that no case names counts as a select query.
    switch (static_cast<std::uint32_t>(flags) & objflag::kQueryTypeMask) {
    case objflag::kCrosstab: return QueryType::Crosstab;
    case objflag::kDelete: return QueryType::Delete;
    case objflag::kUpdate: return QueryType::Update;
    case objflag::kAppend: return QueryType::Append;
    case objflag::kMakeTable: return QueryType::MakeTable;
    case objflag::kDataDefinition: return QueryType::DataDefinition;
    case objflag::kPassThrough: return QueryType::PassThrough;
    case objflag::kUnion: return QueryType::Union;
    default: return QueryType::Select;
    }
}

namespace {

class JetParameter : public IParameter {
public:
    explicit JetParameter(Text name) : mName(std::move(name)) {}
    Text Name() override { return mName; }

private:
    Text mName;
};

}  // namespace

// The entry's own name is not added to visiting here: the caller puts it there first, as Shape
// does, so that a query reading itself is noticed as a cycle.
QueryShape ShapeOf(JetObjects& objects, const CatalogEntry& entry, std::set<Text>& visiting) {
    const auto detail = objects.Main()->Query(entry.Id);
    Text headings;
    // Without such a text property headings stays empty, which leaves a crosstab's headings to its
    // pivot.
    for (const auto& p : detail.Own)
        if (CompareNoCase(Utf8ToText(p.Name), u"ColumnHeadings") == 0 && p.Value.Tag == kText)
            headings = Utf8ToText(p.Value.Bytes);
    std::map<Text, Text> why;  // of the unknown inputs, by CaseFold(name)
    std::vector<Text> doubtful;
    InputFieldsFn fieldsOf = [&](const Text& name) {
        Text reason;
        bool inDoubt = false;
        auto fields = objects.FieldsOf(name, visiting, reason, inDoubt);
        // One input can be asked for several times, as when two parts of a union read the same
        // table; emplace keeps the first reason.
        if (!fields) why.emplace(CaseFold(name), reason);
        if (inDoubt && std::find(doubtful.begin(), doubtful.end(), name) == doubtful.end()) doubtful.push_back(name);
        return fields;
    };
    PivotHeadingsFn pivotOf = [&](const Text& table, const Text& column, bool descending) {
        return objects.PivotHeadings(table, column, descending);
    };
    QueryShape shape = BuildQueryShape(QueryTypeOf(entry.Flags), detail.Rows, headings, fieldsOf, pivotOf);
    // Reasons are added only after the build, because the shape compares bare names to list each
    // input once. An input with no recorded reason, such as a derived table, keeps its plain name.
    for (Text& input : shape.UnknownInputs)
        if (auto reason = why.find(CaseFold(input)); reason != why.end()) input += u" (" + reason->second + u")";
    shape.DoubtfulInputs = std::move(doubtful);
    return shape;
}

FieldList JetQueryDef::Fields() { return QueryFields(Shape().Fields); }

ParameterList JetQueryDef::Parameters() {
    ParameterList out;
    for (const auto& p : Shape().Parameters) out.push_back(std::make_shared<JetParameter>(p));
    return out;
}

const QueryShape& JetQueryDef::Shape() {
    if (!mShape) {
        std::set<Text> visiting{CaseFold(mName)};
        mShape = ShapeOf(*mObjects, mEntry, visiting);
        const Text head = u"Query " + mName + u": ";
        for (const Text& input : mShape->UnknownInputs)
            mObjects->Warn(head + u"the fields of its input " + input +
                           u" are not known; its fields and parameters may differ from the engine's");
        for (const Text& input : mShape->DoubtfulInputs)
            mObjects->Warn(
                head + u"its input " + input +
                u" is in doubt itself (its own inputs or column headings); its fields may differ from the engine's");
        for (const Text& doubt : mShape->Doubts) mObjects->Warn(head + doubt);
    }
    return *mShape;
}

}  // namespace morvane::jetsource
