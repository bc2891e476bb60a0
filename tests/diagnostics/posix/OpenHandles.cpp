/*
 * Counts this process's open descriptors, the directory iterator's own included.
 */
#include "DiagTestSupport.h"

namespace morvane::test {

std::size_t OpenHandleCount() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

}  // namespace morvane::test
