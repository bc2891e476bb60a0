#pragma once
// The reader's values as the schema source hands them out: wire values to Variants, Jet
// column types to DAO's field types, and the stored properties looked up by name.

#include <vector>

#include "generator/SchemaSource.h"
#include "jet/reading/JetProtocol.h"
#include "text/Text.h"

namespace morvane::jetsource {

// What raised a failure of the Jet schema source.
inline const Text kSource = u"JetSchemaEngine";

// A Jet column type as DAO's field type.
[[nodiscard]] int DaoType(int jetType);
// A byte array read as text, the way Basic turns one into a string.
[[nodiscard]] Text BinaryText(std::string_view bytes);

// False for a Jet column type whose values never become texts (numbers, amounts, dates,
// booleans); true for texts, memos, GUIDs, decimals and binary data.
[[nodiscard]] bool GivesText(int jetType);

[[nodiscard]] Variant ToVariant(const jetwire::WireValueView& v);
// The same into out, whose text keeps its room when the value is a text again.
void AssignVariant(const jetwire::WireValueView& v, Variant& out);
[[nodiscard]] Variant ToVariant(const jetwire::WireValue& v);

// A stored property by name without letter case; null when there is none.
[[nodiscard]] const jetwire::WireProperty* FindStored(const std::vector<jetwire::WireProperty>& props,
                                                      const char* name);
// Its value, or fallback.
[[nodiscard]] Variant StoredOr(const std::vector<jetwire::WireProperty>& props, const char* name, Variant fallback);

}  // namespace morvane::jetsource
