#pragma once
// morvane-gen run as a user runs it: the real binary as a child process, on real database files
// through the project's own reader. What the process tests share.

#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace morvane::genprocess {

inline const std::string kProgram = std::string(MORVANE_BINARY_DIR) + "/bin/morvane-gen";
inline const std::string kFixtures = MORVANE_ACCESS_FIXTURES;
inline const std::string kQueryTest = kFixtures + "/jackcess/queryTestV2000.mdb";

struct Finished {
    int status;
    std::string out;
    std::string err;
};

inline Finished RunGen(std::vector<std::string> args, const testkit::ChildOptions& options = {}) {
    args.insert(args.begin(), kProgram);
    testkit::ChildProcess child(args, options);
    const int status = child.Wait();
    return {status, child.Out(), child.Err()};
}

inline std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace morvane::genprocess
