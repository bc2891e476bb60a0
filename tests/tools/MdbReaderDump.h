#pragma once

#include "TestFiles.h"

#include <string>

// Runs tools/mdbcheck/dump.js (mdb-reader under Node.js) on a file.
namespace morvane::testkit {

inline std::filesystem::path MdbCheckDir() { return std::filesystem::path(MORVANE_SOURCE_DIR) / "tools" / "mdbcheck"; }

// False with rWhyNot set when the pinned package is not installed; a failing run is a test failure.
// vSkipUnreadable: tables mdb-reader cannot read are left out (listed under "unreadable").
inline bool DumpWithMdbReader(const std::string& vPath, nlohmann::ordered_json& rOut, std::string& rWhyNot,
                              bool vSkipUnreadable = false) {
    if (!std::filesystem::exists(MdbCheckDir() / "node_modules" / "mdb-reader")) {
        rWhyNot = "tools/mdbcheck/node_modules is absent: run scripts/setup.sh (npm ci in tools/mdbcheck)";
        return false;
    }
    std::string out;
    const int rc = RunCommand("TZ=UTC node " + ShellQuote((MdbCheckDir() / "dump.js").string()) + " " +
                                  ShellQuote(vPath) + " --system" + (vSkipUnreadable ? " --skip-unreadable" : ""),
                              out);
    if (rc != 0) {
        rWhyNot = "dump.js failed with exit status " + std::to_string(rc) + " on " + vPath;
        return false;
    }
    rOut = nlohmann::ordered_json::parse(out);
    return true;
}

}  // namespace morvane::testkit
