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

// The properties of the source: invariant, and each knows its name without a copy.
class JetProperty : public IProperty {
public:
    [[nodiscard]] virtual TextView NameView() const = 0;
    Text Name() override { return Text(NameView()); }
    [[nodiscard]] bool IsInvariant() const override { return true; }
};

class ValueProperty : public JetProperty {
public:
    ValueProperty(Text name, Variant value) : mName(std::move(name)), mValue(std::move(value)) {}
    [[nodiscard]] TextView NameView() const override { return mName; }
    Variant Value() override { return mValue; }

private:
    Text mName;
    Variant mValue;
};

// A built-in property: its name a literal of the program.
class BuiltInProperty : public JetProperty {
public:
    BuiltInProperty(const char16_t* name, Variant value) : mName(name), mValue(std::move(value)) {}
    [[nodiscard]] TextView NameView() const override { return mName; }
    Variant Value() override { return mValue; }

private:
    const char16_t* mName;
    Variant mValue;
};

// A property whose reading fails, as the Value of a definition's field does.
class FailingProperty : public JetProperty {
public:
    FailingProperty(const char16_t* name, std::int32_t number) : mName(name), mNumber(number) {}
    [[nodiscard]] TextView NameView() const override { return mName; }
    Variant Value() override;

private:
    const char16_t* mName;
    std::int32_t mNumber;
};

// The Value of every definition's field (table or query): reading it fails with 3219.
[[nodiscard]] const std::shared_ptr<IProperty>& DefinitionValueProperty();

// Builds the properties every field of the table's columns shares.
[[nodiscard]] std::shared_ptr<const SharedColumns> ShareColumnProperties(const TableDetail& detail, bool jet3,
                                                                         const Text& table);

// The properties of a column's field: its Value first, then the column's shared ones.
[[nodiscard]] PropertyList FieldProperties(const PropertyList& afterValue, std::shared_ptr<IProperty> value);

// A table definition's fields: each column's name, its Value failing, then its shared
// properties. One block holds them all; it keeps detail and shared alive.
[[nodiscard]] FieldList DefinitionFields(std::shared_ptr<const TableDetail> detail,
                                         std::shared_ptr<const SharedColumns> shared);

// A saved query's fields by name: Value failing, then Name.
[[nodiscard]] FieldList QueryFields(const std::vector<Text>& names);

// A table definition's properties, from its catalog entry and its details.
[[nodiscard]] PropertyList TableProperties(const jetwire::CatalogEntry& entry, const Text& name,
                                           const TableDetail& detail);

}  // namespace morvane::jetsource
