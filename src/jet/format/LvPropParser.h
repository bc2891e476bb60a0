#pragma once
// The stored properties of an object (MSysObjects.LvProp), parsed from their bytes. Pure; the
// stored order is kept, and no structure can make the parser loop or read past the blob.

#include <string_view>
#include <vector>

#include "jet/reading/JetProtocol.h"

namespace morvane::jetreader {

// Parses a stored property blob (LvProp) of a Jet 3 (jet3) or a later file. Fails (returns
// false) on any structure that does not hold together; blocks parsed so far stay in out. An
// empty blob is no properties.
bool ParseLvProp(std::string_view blob, bool jet3, std::vector<jetwire::WireBlock>& out);

}  // namespace morvane::jetreader
