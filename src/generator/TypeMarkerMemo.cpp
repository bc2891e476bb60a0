#include "generator/TypeMarkerMemo.h"

#include "text/Err.h"
#include "text/Text.h"

namespace morvane {

TypeMarker TypeMarkerOf(const Variant& value) {
    // Only a text can hold "TYPE": numbers, amounts, dates and booleans turn into digits,
    // signs, separators, "E", "AM"/"PM", "True"/"False", "NaN" or "Infinity". They are not
    // turned into text here.
    const auto* text = std::get_if<Text>(&value.Value());
    if (text == nullptr || text->find(u"TYPE") == Text::npos) return TypeMarker::None;
    const Text lower = LCase(*text);
    if (Contains(lower, u"typeid")) return TypeMarker::Id;
    if (Contains(lower, u"typename")) return TypeMarker::NamePart;
    return TypeMarker::None;
}

TypeMarker ReadTypeMarker(IProperty& property) {
    TypeMarker verdict = TypeMarker::None;
    Step([&] { verdict = TypeMarkerOf(property.Value()); });
    return verdict;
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
