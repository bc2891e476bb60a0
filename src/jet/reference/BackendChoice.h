#pragma once
// The reader's backends by the names its --backend option takes: "own" (DecoderBackend.h),
// and "libmdb" (LibmdbBackend.h) in a build with libmdb (MORVANE_WITH_LIBMDB). The default
// is libmdb where the build has it, our own decoder otherwise.

#include <memory>
#include <string_view>

#include "jet/reading/JetBackend.h"

namespace morvane::jetreader {

// The backend of that name, or nullptr when this build has none of that name.
[[nodiscard]] std::unique_ptr<IJetBackend> MakeBackend(std::string_view name);
// The name MakeDefaultBackend() stands for.
[[nodiscard]] std::string_view DefaultBackendName();

}  // namespace morvane::jetreader
