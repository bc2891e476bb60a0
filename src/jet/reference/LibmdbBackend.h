#pragma once
// IJetBackend over libmdb. Only its files (LibmdbBackend.cpp, LibmdbFile.*) include <mdbtools.h>.

#include <memory>

#include "jet/reading/JetBackend.h"

namespace morvane::jetreader {

[[nodiscard]] std::unique_ptr<IJetBackend> MakeLibmdbBackend();

}  // namespace morvane::jetreader
