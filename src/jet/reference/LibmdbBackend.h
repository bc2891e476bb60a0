#pragma once
// IJetBackend over libmdb. The only place of the project that includes <mdbtools.h>.

#include <memory>

#include "jet/reading/JetBackend.h"

namespace morvane::jetreader {

[[nodiscard]] std::unique_ptr<IJetBackend> MakeLibmdbBackend();

}  // namespace morvane::jetreader
