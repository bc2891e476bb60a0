#pragma once
// What the reader sends about one file, taken twice: through the reader's own session (libmdb)
// and through our decoder, so that the two can be compared value by value.

#include <string>
#include <vector>

#include "jet/reading/JetProtocol.h"

namespace morvane::decodertest {

struct TableSnapshot {
    std::string Name;
    std::string Failure;  // empty when read to the end
    std::uint32_t NumRows = 0;
    std::vector<jetwire::Column> Columns;
    std::vector<std::vector<jetwire::WireValue>> Rows;
    std::size_t OverflowRows = 0;  // read through an overflow pointer (decoder only)
};

struct Snapshot {
    std::string Failure;  // the open or the catalog failed: the kind and text
    std::vector<jetwire::CatalogEntry> Catalog;
    std::vector<TableSnapshot> Tables;  // the catalog's tables with their own definition page
    std::size_t CatalogOverflowRows = 0;
};

// Through JetFileSession (libmdb), as the reader process answers.
[[nodiscard]] Snapshot ThroughLibmdb(const std::string& bytes);
// Through the decoder, doing what the reader does with each answer.
[[nodiscard]] Snapshot ThroughDecoder(const std::string& bytes);

// The differences, one line each (at most limit lines); empty when equal. One difference
// where libmdb is wrong is not counted but noted in known, once per table: libmdb reads a
// relocated row where it lies rather than where its row's overflow pointer stands, so a table
// with overflow rows comes in another order: its rows are compared as a set. (libmdb's swap of
// a decimal's precision and scale is mended in the libmdb backend itself.)
[[nodiscard]] std::vector<std::string> Differences(const Snapshot& libmdb, const Snapshot& own,
                                                   std::vector<std::string>* known = nullptr, std::size_t limit = 20);

[[nodiscard]] std::string ReadWholeFile(const std::string& path);

}  // namespace morvane::decodertest
