#include "jet/JetQueryDefs.h"

#include "jet/JetProperties.h"
#include "jet/JetQueryShape.h"
#include "text/Err.h"

namespace morvane::jetsource {

using namespace jetwire;

QueryType QueryTypeOf(std::int32_t flags) {
    switch (flags & 0xF0) {
    case 16: return QueryType::Crosstab;
    case 32: return QueryType::Delete;
    case 48: return QueryType::Update;
    case 64: return QueryType::Append;
    case 80: return QueryType::MakeTable;
    case 96: return QueryType::DataDefinition;
    case 112: return QueryType::PassThrough;
    case 128: return QueryType::Union;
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

QueryShape ShapeOf(Connection& conn, const CatalogEntry& entry, std::set<Text>& visiting) {
    const auto detail = conn.Query(entry.Id);
    Text headings;
    for (const auto& p : detail.Own)
        if (CompareNoCase(Utf8ToText(p.Name), u"ColumnHeadings") == 0 && p.Value.Tag == kText)
            headings = Utf8ToText(p.Value.Bytes);
    InputFieldsFn fieldsOf = [&](const Text& name) { return conn.FieldsOf(name, visiting); };
    return BuildQueryShape(QueryTypeOf(entry.Flags), detail.Rows, headings, fieldsOf);
}

}  // namespace

std::optional<std::vector<Text>> Connection::FieldsOf(const Text& name, std::set<Text>& visiting) {
    if (mByFoldedName.empty()) {
        // The first entry of each name without letter case, as a walk in catalog order finds it.
        for (std::size_t i = 0; i < mCatalog.size(); ++i)
            mByFoldedName.emplace(CaseFold(Utf8ToText(mCatalog[i].Name)), i);
    }
    if (auto found = mByFoldedName.find(CaseFold(name)); found != mByFoldedName.end()) {
        const CatalogEntry& e = mCatalog[found->second];
        if (e.Type == 1) {
            auto known = mColumnNames.find(e.Name);
            if (known == mColumnNames.end()) {
                std::vector<Text> names;
                for (const auto& c : Table(e.Name)->Columns) names.push_back(c.Name);
                known = mColumnNames.emplace(e.Name, std::move(names)).first;
            }
            return known->second;
        }
        if (e.Type == 5) {
            Text key = CaseFold(name);
            if (visiting.count(key)) return std::nullopt;  // a cycle of saved queries
            visiting.insert(key);
            QueryShape shape = ShapeOf(*this, e, visiting);
            visiting.erase(key);
            return shape.Fields;
        }
        return std::nullopt;  // linked: the fields lie in another file
    }
    return std::nullopt;
}

FieldList JetQueryDef::Fields() {
    FieldList out;
    for (const auto& f : Shape().Fields) {
        PropertyList props;
        props.push_back(std::make_shared<FailingProperty>(u"Value", errc::InvalidOperation));
        props.push_back(std::make_shared<ValueProperty>(u"Name", Variant(f)));
        out.push_back(std::make_shared<JetField>(f, std::move(props), std::nullopt));
    }
    return out;
}

ParameterList JetQueryDef::Parameters() {
    ParameterList out;
    for (const auto& p : Shape().Parameters) out.push_back(std::make_shared<JetParameter>(p));
    return out;
}

const QueryShape& JetQueryDef::Shape() {
    if (!mShape) {
        std::set<Text> visiting{CaseFold(mName)};
        mShape = ShapeOf(*mConn, mEntry, visiting);
    }
    return *mShape;
}

}  // namespace morvane::jetsource
