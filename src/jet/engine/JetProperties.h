#pragma once
// The DAO-style property objects of the Jet schema source: fixed values, the failing Value of
// a definition's field, and the property lists of tables and columns (DAO's built-in
// properties that the file lets us derive first, then the stored ones in stored order).

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "generator/SchemaSource.h"
#include "jet/engine/JetConnection.h"
#include "jet/reading/JetProtocol.h"

namespace morvane::jetsource {

class ValueProperty : public IProperty {
public:
    ValueProperty(Text name, Variant value) : mName(std::move(name)), mValue(std::move(value)) {}
    Text Name() override { return mName; }
    Variant Value() override { return mValue; }
    [[nodiscard]] bool IsInvariant() const override { return true; }

private:
    Text mName;
    Variant mValue;
};

// A property whose reading fails, as the Value of a definition's field does.
class FailingProperty : public IProperty {
public:
    FailingProperty(Text name, std::int32_t number) : mName(std::move(name)), mNumber(number) {}
    Text Name() override { return mName; }
    Variant Value() override;
    [[nodiscard]] bool IsInvariant() const override { return true; }

private:
    Text mName;
    std::int32_t mNumber;
};

// A field with fixed properties; its Value fails when it has none (a definition's field).
class JetField : public IField {
public:
    JetField(Text name, PropertyList props, std::optional<Variant> value)
        : mName(std::move(name)), mProps(std::move(props)), mValue(std::move(value)) {}
    Text Name() override { return mName; }
    Variant Value() override;
    PropertyList Properties() override { return mProps; }

private:
    Text mName;
    PropertyList mProps;
    std::optional<Variant> mValue;
};

// Built-in names first, then the stored properties not among them, in stored order.
void AppendStored(PropertyList& list, const std::vector<jetwire::WireProperty>& stored);

// Builds the properties every field of the table's columns shares.
[[nodiscard]] std::shared_ptr<const SharedColumns> ShareColumnProperties(const TableDetail& detail, bool jet3,
                                                                         const Text& table);

// The properties of a column's field: its Value first, then the column's shared ones.
[[nodiscard]] PropertyList FieldProperties(const PropertyList& afterValue, std::shared_ptr<IProperty> value);

// A table definition's properties, from its catalog entry and its details.
[[nodiscard]] PropertyList TableProperties(const jetwire::CatalogEntry& entry, const Text& name,
                                           const TableDetail& detail);

}  // namespace morvane::jetsource
