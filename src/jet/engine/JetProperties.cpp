#include "jet/engine/JetProperties.h"

#include <algorithm>

#include "jet/engine/JetValues.h"
#include "jet/format/JetCatalog.h"
#include "jet/format/JetColumnTypes.h"
#include "text/Err.h"

namespace morvane::jetsource {

using namespace jetwire;

Variant FailingProperty::Value() { Raise(mNumber, kSource); }

Variant JetField::Value() {
    if (!mValue) Raise(errc::InvalidOperation, kSource);
    return *mValue;
}

// Built-in names first, then the stored properties not among them, in stored order.
void AppendStored(PropertyList& list, const std::vector<WireProperty>& stored) {
    for (const auto& p : stored) {
        Text name = Utf8ToText(p.Name);
        bool taken = std::any_of(list.begin(), list.end(), [&](const std::shared_ptr<IProperty>& q) {
            return CompareNoCase(q->Name(), name) == 0;
        });
        if (!taken) list.push_back(std::make_shared<ValueProperty>(std::move(name), ToVariant(p.Value)));
    }
}

std::shared_ptr<const SharedColumns> ShareColumnProperties(const TableDetail& detail, bool jet3, const Text& table) {
    auto shared = std::make_shared<SharedColumns>();
    shared->DefinitionValue.reserve(detail.Columns.size());
    shared->AfterValue.reserve(detail.Columns.size());
    for (std::size_t ordinal = 0; ordinal < detail.Columns.size(); ++ordinal) {
        const ColumnInfo& c = detail.Columns[ordinal];
        const int type = c.Wire.Type;
        std::int64_t attributes = c.Wire.Fixed ? 1 : 2;
        if (c.Wire.AutoNumber) attributes |= 16;
        std::int64_t size = c.Wire.Size;
        namespace jettype = jetformat::jettype;
        if (type == jettype::kText) size = jet3 ? c.Wire.Size : c.Wire.Size / 2;
        else if (type == jettype::kBool) size = 1;
        else if (type == jettype::kOle || type == jettype::kMemo) size = 0;
        // The list as a definition's field has it; a record's field puts its value first.
        PropertyList props;
        props.push_back(std::make_shared<FailingProperty>(u"Value", errc::InvalidOperation));
        props.push_back(std::make_shared<ValueProperty>(u"Attributes", Variant(attributes)));
        props.push_back(std::make_shared<ValueProperty>(u"CollatingOrder", Variant(1033)));
        props.push_back(std::make_shared<ValueProperty>(u"Type", Variant(DaoType(type))));
        props.push_back(std::make_shared<ValueProperty>(u"Name", Variant(c.Name)));
        props.push_back(
            std::make_shared<ValueProperty>(u"OrdinalPosition", Variant(static_cast<std::int64_t>(ordinal))));
        props.push_back(std::make_shared<ValueProperty>(u"Size", Variant(size)));
        props.push_back(std::make_shared<ValueProperty>(u"SourceField", Variant(c.Name)));
        props.push_back(std::make_shared<ValueProperty>(u"SourceTable", Variant(table)));
        props.push_back(
            std::make_shared<ValueProperty>(u"DefaultValue", StoredOr(c.Stored, "DefaultValue", Variant(Text()))));
        props.push_back(
            std::make_shared<ValueProperty>(u"ValidationRule", StoredOr(c.Stored, "ValidationRule", Variant(Text()))));
        props.push_back(
            std::make_shared<ValueProperty>(u"ValidationText", StoredOr(c.Stored, "ValidationText", Variant(Text()))));
        props.push_back(std::make_shared<ValueProperty>(u"Required", StoredOr(c.Stored, "Required", Variant(false))));
        props.push_back(
            std::make_shared<ValueProperty>(u"AllowZeroLength", StoredOr(c.Stored, "AllowZeroLength", Variant(false))));
        AppendStored(props, c.Stored);
        shared->DefinitionValue.push_back(props.front());
        shared->AfterValue.emplace_back(props.begin() + 1, props.end());
    }
    return shared;
}

// The properties of a column's field: its Value first, then the column's shared ones.
PropertyList FieldProperties(const PropertyList& afterValue, std::shared_ptr<IProperty> value) {
    PropertyList props;
    props.reserve(1 + afterValue.size());
    props.push_back(std::move(value));
    props.insert(props.end(), afterValue.begin(), afterValue.end());
    return props;
}

PropertyList TableProperties(const CatalogEntry& entry, const Text& name, const TableDetail& detail) {
    std::int64_t attributes = 0;
    const auto flags = static_cast<std::uint32_t>(entry.Flags);
    namespace objflag = jetformat::objflag;
    namespace objtype = jetformat::objtype;
    // DAO's dbSystemObject, dbHiddenObject, dbAttachedTable and dbAttachedODBC.
    if ((flags & objflag::kSystem) || (flags & objflag::kSystemObject)) attributes |= 0x80000002LL;
    if (flags & objflag::kHidden) attributes |= 1;
    if (entry.Type == objtype::kLinked) attributes |= 0x40000000LL;
    if (entry.Type == objtype::kLinkedOdbc) attributes |= 0x20000000LL;
    if (attributes & 0x80000000LL) attributes -= 0x100000000LL;  // DAO's Long
    PropertyList props;
    props.push_back(std::make_shared<ValueProperty>(u"Name", Variant(name)));
    props.push_back(std::make_shared<ValueProperty>(u"Updatable", Variant(entry.Type == objtype::kTable)));
    props.push_back(std::make_shared<ValueProperty>(u"DateCreated", ToVariant(entry.DateCreate)));
    props.push_back(std::make_shared<ValueProperty>(u"LastUpdated", ToVariant(entry.DateUpdate)));
    props.push_back(std::make_shared<ValueProperty>(u"Connect", Variant(Utf8ToText(entry.Connect))));
    props.push_back(std::make_shared<ValueProperty>(u"Attributes", Variant(attributes)));
    props.push_back(std::make_shared<ValueProperty>(u"SourceTableName", Variant(Utf8ToText(entry.ForeignName))));
    props.push_back(std::make_shared<ValueProperty>(
        u"RecordCount",
        Variant(entry.Type == objtype::kTable ? static_cast<std::int64_t>(detail.Rows) : std::int64_t{-1})));
    props.push_back(
        std::make_shared<ValueProperty>(u"ValidationRule", StoredOr(detail.Own, "ValidationRule", Variant(Text()))));
    props.push_back(
        std::make_shared<ValueProperty>(u"ValidationText", StoredOr(detail.Own, "ValidationText", Variant(Text()))));
    AppendStored(props, detail.Own);
    return props;
}

}  // namespace morvane::jetsource
