#pragma once
// The limit of the schema benchmark: the least work with libmdb that gives the same modules.

#include <cstddef>
#include <string>

namespace morvane::bench {

// Reads what identical modules need and writes its lines into a temporary file, padded or cut
// to exactly bytes; the bytes written. leanRecords: the reference walk, only the id and name
// columns of type tables, nothing written.
std::size_t LimitWalk(const std::string& path, std::size_t bytes, bool leanRecords);

// Bytes of text the last limit walk made from what it read, before padding.
extern std::size_t gLimitTextBytes;

}  // namespace morvane::bench
