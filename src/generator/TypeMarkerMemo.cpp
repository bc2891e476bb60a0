#include "generator/TypeMarkerMemo.h"

#include "generator/SchemaRules.h"
#include "text/Err.h"
#include "text/Text.h"

namespace morvane {

namespace {

// text.find(u"TYPE") != npos, in one pass over the units: every record's texts are tested.
bool ContainsTYPE(TextView text) noexcept {
    if (text.size() < 4) return false;
    const char16_t* p = text.data();
    const char16_t* const last = p + text.size() - 3;
    for (; p < last; ++p) {
        if (*p == u'T' && p[1] == u'Y' && p[2] == u'P' && p[3] == u'E') return true;
    }
    return false;
}

}  // namespace

TypeMarker TypeMarkerOf(const Variant& value) {
    // Only a text can hold "TYPE": numbers, amounts, dates and booleans turn into digits,
    // signs, separators, "E", "AM"/"PM", "True"/"False", "NaN" or "Infinity". They are not
    // turned into text here.
    const auto* text = std::get_if<Text>(&value.Value());
    if (text == nullptr || !ContainsTYPE(*text)) return TypeMarker::None;
    if (ContainsLower(*text, u"typeid")) return TypeMarker::Id;
    if (ContainsLower(*text, u"typename")) return TypeMarker::NamePart;
    return TypeMarker::None;
}

TypeMarker ReadTypeMarker(IProperty& property) {
    TypeMarker verdict = TypeMarker::None;
    Step([&] { verdict = TypeMarkerOf(property.Value()); });
    return verdict;
}

const TypeColumnPlans* TypeMarkerMemo::Plan(IRecordset& records) {
    if (mPlanned) return mHasPlan ? &mPlan : nullptr;
    mPlanned = true;
    const RecordColumnList* columns = records.Columns();
    mHasPlan = columns != nullptr && MakePlan(*columns);
    return mHasPlan ? &mPlan : nullptr;
}

void TypeMarkerMemo::Choose(const RecordColumnList& columns, std::vector<bool>& wanted) {
    mPlanned = true;
    mHasPlan = MakePlan(columns);
    if (!mHasPlan) return;
    for (std::size_t c = 0; c < mPlan.size() && c < wanted.size(); ++c) wanted[c] = mPlan[c].Read;
}

bool TypeMarkerMemo::MakePlan(const RecordColumnList& columns) {
    mPlan.clear();
    mPlan.reserve(columns.size());
    for (const RecordColumn& column : columns) {
        TypeColumnPlan plan;
        plan.ValueFirst = column.ValueFirst;
        if (LowerEquals(column.Name, u"strtype")) {
            plan.Kind = TypeColumnPlan::Role::Name;
        } else if (LowerEquals(column.Name, u"lngid")) {
            plan.Kind = TypeColumnPlan::Role::Id;
        } else {
            if (column.Shared == nullptr) return false;
            for (const auto& property : *column.Shared) {
                if (!property || !property->IsInvariant()) return false;
                switch (ReadTypeMarker(*property)) {
                case TypeMarker::Id: plan.SharedId = true; break;
                case TypeMarker::NamePart: ++plan.SharedNameParts; break;
                case TypeMarker::None: break;
                }
            }
            // Only a text can carry a marker of its own (TypeMarkerOf).
            plan.Read = plan.SharedId || plan.SharedNameParts > 0 || (plan.ValueFirst && column.TextLike);
        }
        mPlan.push_back(plan);
    }
    return true;
}

TypeMarker TypeMarkerMemo::Learn(std::size_t field, std::size_t index, const std::shared_ptr<IProperty>& property) {
    if (!property) return TypeMarker::None;
    if (field >= mSlots.size()) mSlots.resize(field + 1);
    auto& slots = mSlots[field];
    if (index >= slots.size()) slots.resize(index + 1);
    Slot& slot = slots[index];
    const TypeMarker verdict = ReadTypeMarker(*property);
    if (property->IsInvariant()) {
        slot.Property = property;
        slot.Verdict = verdict;
    } else {
        slot.Property.reset();
    }
    return verdict;
}

}  // namespace morvane
