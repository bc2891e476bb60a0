/*
 * Makes a backend from its name, with MORVANE_WITH_LIBMDB deciding at build time both which names
 * are known and which is the default.
 */
#include "jet/reference/BackendChoice.h"

#include "jet/reading/DecoderBackend.h"
#if MORVANE_WITH_LIBMDB
#include "jet/reference/LibmdbBackend.h"
#endif

namespace morvane::jetreader {

std::unique_ptr<IJetBackend> MakeBackend(std::string_view name) {
    if (name == "own") return MakeDecoderBackend();
#if MORVANE_WITH_LIBMDB
    if (name == "libmdb") return MakeLibmdbBackend();
#endif
    return nullptr;
}

// Chosen under the same flag as MakeBackend's names, so MakeBackend knows it.
std::string_view DefaultBackendName() {
#if MORVANE_WITH_LIBMDB
    return "libmdb";
#else
    return "own";
#endif
}

std::unique_ptr<IJetBackend> MakeDefaultBackend() { return MakeBackend(DefaultBackendName()); }

}  // namespace morvane::jetreader
