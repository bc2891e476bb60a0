#pragma once

#include "JetDescription.h"

#include "jet/format/DatabaseHeader.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace morvane::jetwriter {

// Writes a description as a Jet 4 database (4096-byte pages): the catalog, every table with
// its rows and long values, the stored properties and the saved queries. No indexes are written.
class JetWriter {
public:
    // The whole file in memory. Throws DescriptionError for what the format cannot hold
    // (a row larger than a page, a table definition larger than a page).
    [[nodiscard]] static std::vector<std::uint8_t> Build(const DatabaseDesc& vDatabase);

    // Builds the file, writes it beside vPath under a temporary name and renames it into place,
    // so that a failure never leaves a partial file at vPath. Throws DescriptionError or
    // std::runtime_error (file errors).
    static void WriteFile(const DatabaseDesc& vDatabase, const std::filesystem::path& vPath);

    static constexpr int kPageSize = static_cast<int>(jetformat::PageSizeOf(jetformat::JetVersion::Jet4));
};

}  // namespace morvane::jetwriter
