#pragma once
// Tables by name: the catalog (MSysObjects, whose definition is always on page 2) walked for
// the first table of a name, as libmdb's lookup by name finds it (ASCII letter case ignored).

#include <cstdint>
#include <optional>
#include <string_view>

#include "jet/decoder/JetFile.h"
#include "jet/decoder/JetTableDef.h"
#include "jet/format/JetCatalog.h"

namespace morvane::jetdecoder {

using jetformat::kCatalogPage;

// The first definition page of the table name, or nullopt when the catalog has no table (type
// 1) of that name. Throws DecodeError (Damaged) when the catalog cannot be read.
[[nodiscard]] std::optional<std::uint32_t> FindTablePage(const JetFile& file, std::string_view name);
// ReadTableDef of the table found by FindTablePage; nullopt when there is none.
[[nodiscard]] std::optional<TableDef> ReadTableDefByName(const JetFile& file, std::string_view name);

}  // namespace morvane::jetdecoder
