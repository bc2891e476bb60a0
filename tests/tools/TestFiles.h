#pragma once

#include "JetDescription.h"
#include "JetWriter.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

// Files for the writer's tests: a scratch folder per test program and the shared data folder.
namespace morvane::testkit {

// Removed when the test program ends (kept when MORVANE_KEEP_SCRATCH is set, for a look).
inline std::filesystem::path ScratchDir() {
    struct Scratch {
        std::filesystem::path dir;
        Scratch()
            : dir(std::filesystem::path(MORVANE_BINARY_DIR) / "test-scratch" /
                  ("tools-" + std::to_string(::getpid()))) {
            std::filesystem::remove_all(dir);
            std::filesystem::create_directories(dir);
        }
        ~Scratch() {
            if (!std::getenv("MORVANE_KEEP_SCRATCH")) {
                std::error_code ignored;
                std::filesystem::remove_all(dir, ignored);
            }
        }
    };
    static const Scratch scratch;
    return scratch.dir;
}

inline std::string ReadText(const std::filesystem::path& vPath) {
    std::ifstream in(vPath, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline nlohmann::ordered_json ReadJsonFile(const std::string& vName) {
    return nlohmann::ordered_json::parse(ReadText(std::filesystem::path(MORVANE_TOOLS_TEST_DATA) / vName));
}

// Writes a description given as JSON to a file in the scratch folder and returns its path.
inline std::string WriteDatabase(const nlohmann::ordered_json& vDescription, const std::string& vName) {
    const auto path = ScratchDir() / vName;
    jetwriter::JetWriter::WriteFile(jetwriter::ParseDescription(vDescription), path);
    return path.string();
}

// Runs a command line; returns its exit code and standard output.
inline int RunCommand(const std::string& vCommand, std::string& rOut) {
    rOut.clear();
    FILE* pipe = ::popen(vCommand.c_str(), "r");
    if (!pipe) {
        return -1;
    }
    char buf[65536];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) {
        rOut.append(buf, n);
    }
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string ShellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') {
            q += "'\\''";
        } else {
            q += c;
        }
    }
    return q + "'";
}

// Text of n characters cycling through vAlphabet (UTF-8 in, UTF-8 out), so that a lost or
// misplaced piece of a long value shows.
inline std::string Pattern(const std::u16string& vAlphabet, std::size_t n) {
    std::u16string s;
    s.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        s.push_back(vAlphabet[(i * 7 + i / vAlphabet.size()) % vAlphabet.size()]);
    }
    return jetwriter::Utf16ToUtf8(s);
}

}  // namespace morvane::testkit
