#pragma once
// The marker test of a type table's record fields, and what one walk over the records has
// learnt from it.
//
// Every record of a type table walks the properties of each of its fields; most of them are the
// table field's own (its description among them) and are the same objects, with the same
// values, from one record to the next. The memo keeps, per field position and property
// position, the last property object seen there and its verdict, as long as the object says
// that it does not change (IProperty::IsInvariant). It holds the object, so that its identity
// cannot pass to another object while the verdict is kept.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "generator/SchemaSource.h"
#include "generator/Variant.h"

namespace morvane {

// What a field's property says about the field when a record is read.
enum class TypeMarker : std::uint8_t {
    None,      // nothing (also: the value is Null or cannot be read)
    Id,        // the field holds the record's id
    NamePart,  // the field holds a part of the record's name
};

// The marker test of one property value: "TYPE" in capitals in the value as text, then
// "typeid" or "typename" in the value lower-cased. Null gives None.
[[nodiscard]] TypeMarker TypeMarkerOf(const Variant& value);

// The verdict of one property; a failing read gives None.
[[nodiscard]] TypeMarker ReadTypeMarker(IProperty& property);

// What a record's field contributes, judged once per column when the recordset offers its
// columns (IRecordset::Columns): its fixed name's role, or the verdicts of the column's shared
// properties; only the record's own value is left to test.
struct TypeColumnPlan {
    enum class Role : std::uint8_t {
        Name,    // named "strtype"
        Id,      // named "lngid"
        Marked,  // any other: its properties' markers count
    };
    Role Kind = Role::Marked;
    // The record's value can count: a name or id column, a marked one, or one whose value is
    // tested and can be a text. A column that cannot is not read at all.
    bool Read = true;
    bool ValueFirst = false;            // the record's value is the first property, to be tested
    bool SharedId = false;              // a shared property marks the field as the id
    std::uint32_t SharedNameParts = 0;  // shared properties that mark it as a name part
};
using TypeColumnPlans = std::vector<TypeColumnPlan>;

class TypeMarkerMemo {
public:
    // The plan of the recordset's columns, made at the first call: null when the recordset
    // does not offer its columns or a shared property does not say that it is invariant (the
    // fields are then walked).
    [[nodiscard]] const TypeColumnPlans* Plan(IRecordset& records);
    // The plan made from the columns before the first record (a ColumnChoice for
    // ITableDef::OpenRecordsetReading): the columns no plan reads are left out of wanted. When
    // no plan can be made, every column stays wanted (the fields are then walked).
    void Choose(const RecordColumnList& columns, std::vector<bool>& wanted);

    // The verdict of the property at this field and property position of the current record.
    [[nodiscard]] TypeMarker Find(std::size_t field, std::size_t index, const std::shared_ptr<IProperty>& property) {
        // The slot holds the object it names, so an equal address is the same object.
        if (field < mSlots.size() && index < mSlots[field].size()) {
            const Slot& slot = mSlots[field][index];
            if (slot.Property && slot.Property.get() == property.get()) return slot.Verdict;
        }
        return Learn(field, index, property);
    }

private:
    // The plan of these columns into mPlan; false when none can be made.
    bool MakePlan(const RecordColumnList& columns);
    TypeMarker Learn(std::size_t field, std::size_t index, const std::shared_ptr<IProperty>& property);

    struct Slot {
        std::shared_ptr<IProperty> Property;
        TypeMarker Verdict = TypeMarker::None;
    };
    std::vector<std::vector<Slot>> mSlots;
    bool mPlanned = false;
    bool mHasPlan = false;
    TypeColumnPlans mPlan;
};

}  // namespace morvane
