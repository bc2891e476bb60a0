/*
 * Builds the property and field lists of tables, columns and queries in the shape DAO gives them.
 * ShareColumnProperties makes a column's properties once, DefinitionFields wraps them in fields,
 * and FieldProperties puts a Value in front, which for a definition raises InvalidOperation. The
 * objects made by one such call lie together in a Block, and the pointers handed out are aliasing
 * shared_ptrs, so holding a single one keeps its whole block alive. That is why the vectors in a
 * block are reserved to their full size before any address into them is taken.
 */
#include "jet/engine/JetProperties.h"

#include <algorithm>
#include <array>

#include "jet/engine/JetValues.h"
#include "jet/format/JetCatalog.h"
#include "jet/format/JetColumnTypes.h"
#include "text/Err.h"

namespace morvane::jetsource {

using namespace jetwire;

Variant FailingProperty::Value() { Raise(mNumber, kSource); }

const std::shared_ptr<IProperty>& DefinitionValueProperty() {
    // One object serves all definition fields, as it holds nothing that depends on a column.
    static const std::shared_ptr<IProperty> value = std::make_shared<FailingProperty>(u"Value", errc::InvalidOperation);
    return value;
}

namespace {

// The stored properties whose names (without letter case) are not among taken (the built-in
// names, and the stored ones kept before them), in stored order, into stored.
void KeepStored(const std::vector<WireProperty>& props, std::vector<TextView>& taken,
                std::vector<ValueProperty>& stored) {
    for (const auto& p : props) {
        Text name = Utf8ToText(p.Name);
        // A stored "attributes" is passed over because the built-in Attributes is taken, and of
        // two stored properties with the same name only the first is kept.
        if (std::any_of(taken.begin(), taken.end(), [&](TextView t) { return CompareNoCase(t, name) == 0; })) continue;
        stored.emplace_back(std::move(name), ToVariant(p.Value));
        // The view points into the property just stored, since the local name has been moved from.
        // It holds only while the vector does not reallocate, so callers reserve room for all
        // stored properties first.
        taken.push_back(stored.back().NameView());
    }
}

// A column's built-in properties after Value, in their order (CollatingOrder is the same
// object for every column).
constexpr std::array<const char16_t*, 12> kColumnBuiltIns = {
    u"Attributes",  u"Type",         u"Name",           u"OrdinalPosition", u"Size",     u"SourceField",
    u"SourceTable", u"DefaultValue", u"ValidationRule", u"ValidationText",  u"Required", u"AllowZeroLength"};

const std::shared_ptr<IProperty>& CollatingOrder() {
    static const std::shared_ptr<IProperty> general =
        std::make_shared<BuiltInProperty>(u"CollatingOrder", Variant(1033));
    return general;
}

}  // namespace

std::shared_ptr<const SharedColumns> ShareColumnProperties(const TableDetail& detail, bool jet3, const Text& table) {
    const std::size_t columns = detail.Columns.size();
    // Every column's objects in one block; the stored ones reserved first, so that no pointer
    // into the block moves.
    struct Block {
        std::vector<BuiltInProperty> BuiltIn;
        std::vector<ValueProperty> Stored;
    };
    auto block = std::make_shared<Block>();
    block->BuiltIn.reserve(columns * kColumnBuiltIns.size());
    std::size_t storedCount = 0;
    for (const ColumnInfo& c : detail.Columns) storedCount += c.Stored.size();
    // The count is an upper bound: KeepStored may pass over some of these, but it never adds more.
    block->Stored.reserve(storedCount);
    auto shared = std::make_shared<SharedColumns>();
    shared->AfterValue.resize(columns);
    std::vector<TextView> taken;
    for (std::size_t ordinal = 0; ordinal < columns; ++ordinal) {
        const ColumnInfo& c = detail.Columns[ordinal];
        const int type = c.Wire.Type;
        // These are DAO's field attribute bits: 1 for a fixed-length field, 2 for a variable one
        // and 16 for an automatic number. A fixed AutoNumber column thus gets 17.
        std::int64_t attributes = c.Wire.Fixed ? 1 : 2;
        if (c.Wire.AutoNumber) attributes |= 16;
        std::int64_t size = c.Wire.Size;
        namespace jettype = jetformat::jettype;
        // A text column's stored size is in bytes, and outside Jet 3 a character takes two of
        // them: 100 bytes give a Size of 50, but 100 in a Jet 3 file. Memo and OLE columns report
        // 0, whatever size the file gives.
        if (type == jettype::kText) size = jet3 ? c.Wire.Size : c.Wire.Size / 2;
        else if (type == jettype::kBool) size = 1;
        else if (type == jettype::kOle || type == jettype::kMemo) size = 0;
        // The column's objects start at this index; with 12 built-ins each, the column of ordinal
        // 2 starts at 24.
        const std::size_t first = block->BuiltIn.size();
        // Names and values are paired by index, so this order must match kColumnBuiltIns. A change
        // to one needs the same change in the other.
        Variant values[kColumnBuiltIns.size()] = {
            Variant(attributes),
            Variant(DaoType(type)),
            Variant(c.Name),
            Variant(static_cast<std::int64_t>(ordinal)),
            Variant(size),
            Variant(c.Name),
            Variant(table),
            StoredOr(c.Stored, "DefaultValue", Variant(Text())),
            StoredOr(c.Stored, "ValidationRule", Variant(Text())),
            StoredOr(c.Stored, "ValidationText", Variant(Text())),
            StoredOr(c.Stored, "Required", Variant(false)),
            StoredOr(c.Stored, "AllowZeroLength", Variant(false)),
        };
        for (std::size_t k = 0; k < kColumnBuiltIns.size(); ++k)
            block->BuiltIn.emplace_back(kColumnBuiltIns[k], std::move(values[k]));
        const std::size_t firstStored = block->Stored.size();
        // The names start afresh for each column, or a property kept for one column would be
        // missing from the next. Value and CollatingOrder are added because they enter the lists
        // from elsewhere. Stored properties such as Required are passed over here too, their
        // values having been looked up for the built-in ones above.
        taken.assign(kColumnBuiltIns.begin(), kColumnBuiltIns.end());
        taken.push_back(u"Value");
        taken.push_back(u"CollatingOrder");
        KeepStored(c.Stored, taken, block->Stored);
        // The list as a record's field has it after its Value (a definition's field puts the
        // failing Value first).
        PropertyList& list = shared->AfterValue[ordinal];
        // Room for 12 built-ins, CollatingOrder and the stored properties kept for this column:
        // with two of those, 15.
        list.reserve(kColumnBuiltIns.size() + 1 + block->Stored.size() - firstStored);
        // Attributes goes in alone so that CollatingOrder comes second; the loop below then takes
        // the other built-ins from index 1.
        list.emplace_back(block, &block->BuiltIn[first]);
        list.push_back(CollatingOrder());
        for (std::size_t k = 1; k < kColumnBuiltIns.size(); ++k) list.emplace_back(block, &block->BuiltIn[first + k]);
        for (std::size_t k = firstStored; k < block->Stored.size(); ++k) list.emplace_back(block, &block->Stored[k]);
    }
    return shared;
}

namespace {

// A field of a table's or a query's definition: a name, a Value that fails, and the rest of
// its properties.
class DefinitionField final : public IField {
public:
    DefinitionField(const Text* name, const PropertyList* afterValue) : mName(name), mAfterValue(afterValue) {}
    Text Name() override { return *mName; }
    Variant Value() override { Raise(errc::InvalidOperation, kSource); }
    PropertyList Properties() override { return FieldProperties(*mAfterValue, DefinitionValueProperty()); }

private:
    // Both pointers are borrowed. They lead into the detail and the shared columns that the block
    // in DefinitionFields holds next to the field.
    const Text* mName;
    const PropertyList* mAfterValue;
};

}  // namespace

FieldList DefinitionFields(std::shared_ptr<const TableDetail> detail, std::shared_ptr<const SharedColumns> shared) {
    struct Block {
        std::shared_ptr<const TableDetail> Detail;
        std::shared_ptr<const SharedColumns> Shared;
        std::vector<DefinitionField> Fields;
    };
    auto block = std::make_shared<Block>();
    const std::size_t n = detail->Columns.size();
    block->Fields.reserve(n);
    // The addresses are taken before detail and shared are moved into the block, as both
    // parameters are empty afterwards. Moving a shared_ptr leaves its object in place, so the
    // addresses stay good. shared must have been built from this same detail, because its lists
    // are read by the same index.
    for (std::size_t i = 0; i < n; ++i) block->Fields.emplace_back(&detail->Columns[i].Name, &shared->AfterValue[i]);
    block->Detail = std::move(detail);
    block->Shared = std::move(shared);
    FieldList out;
    out.reserve(n);
    for (auto& f : block->Fields) out.emplace_back(block, &f);
    return out;
}

FieldList QueryFields(const std::vector<Text>& names) {
    // A query's field: its name, and when its properties are asked for, Value (failing) and Name.
    class QueryField final : public IField {
    public:
        explicit QueryField(const Text* name) : mName(name) {}
        Text Name() override { return *mName; }
        Variant Value() override { Raise(errc::InvalidOperation, kSource); }
        PropertyList Properties() override {
            return {DefinitionValueProperty(), std::make_shared<BuiltInProperty>(u"Name", Variant(*mName))};
        }

    private:
        const Text* mName;
    };
    struct Block {
        std::vector<Text> Names;
        std::vector<QueryField> Fields;
    };
    auto block = std::make_shared<Block>();
    // The fields point at names, so the block keeps its own copy and does not depend on the
    // caller's vector.
    block->Names = names;
    block->Fields.reserve(names.size());
    for (const Text& name : block->Names) block->Fields.emplace_back(&name);
    FieldList out;
    out.reserve(names.size());
    for (auto& f : block->Fields) out.emplace_back(block, &f);
    return out;
}

// The properties of a column's field: its Value first, then the column's shared ones.
PropertyList FieldProperties(const PropertyList& afterValue, std::shared_ptr<IProperty> value) {
    PropertyList props;
    // Only pointers are copied: each list made here leads to the same property objects after its
    // Value.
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
    // The bits are recast as a signed 32-bit number. A system table's 0x80000002 is 2147483650,
    // and less 4294967296 that gives -2147483646; a linked table's 0x40000000 lacks the top bit
    // and stays 1073741824.
    if (attributes & 0x80000000LL) attributes -= 0x100000000LL;  // DAO's Long
    static constexpr std::array<const char16_t*, 10> kBuiltIns = {
        u"Name",       u"Updatable",       u"DateCreated", u"LastUpdated",    u"Connect",
        u"Attributes", u"SourceTableName", u"RecordCount", u"ValidationRule", u"ValidationText"};
    struct Block {
        std::vector<BuiltInProperty> BuiltIn;
        std::vector<ValueProperty> Stored;
    };
    auto block = std::make_shared<Block>();
    block->BuiltIn.reserve(kBuiltIns.size());
    // KeepStored takes views and the list takes addresses into this vector, so it must not grow
    // past this room.
    block->Stored.reserve(detail.Own.size());
    // The order must match kBuiltIns, as values are paired with names by index. Only a table held
    // in this file is Updatable and has a real RecordCount; a link gets false and -1.
    Variant values[kBuiltIns.size()] = {
        Variant(name),
        Variant(entry.Type == objtype::kTable),
        ToVariant(entry.DateCreate),
        ToVariant(entry.DateUpdate),
        Variant(Utf8ToText(entry.Connect)),
        Variant(attributes),
        Variant(Utf8ToText(entry.ForeignName)),
        Variant(entry.Type == objtype::kTable ? static_cast<std::int64_t>(detail.Rows) : std::int64_t{-1}),
        StoredOr(detail.Own, "ValidationRule", Variant(Text())),
        StoredOr(detail.Own, "ValidationText", Variant(Text())),
    };
    for (std::size_t k = 0; k < kBuiltIns.size(); ++k) block->BuiltIn.emplace_back(kBuiltIns[k], std::move(values[k]));
    std::vector<TextView> taken(kBuiltIns.begin(), kBuiltIns.end());
    // ValidationRule and ValidationText are among the taken names, so a stored one is not listed a
    // second time after the built-in.
    KeepStored(detail.Own, taken, block->Stored);
    PropertyList props;
    props.reserve(block->BuiltIn.size() + block->Stored.size());
    for (auto& p : block->BuiltIn) props.emplace_back(block, &p);
    for (auto& p : block->Stored) props.emplace_back(block, &p);
    return props;
}

}  // namespace morvane::jetsource
