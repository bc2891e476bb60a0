#include "Databases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace morvane::backendtest {

namespace fs = std::filesystem;

namespace {

void AddDatabases(const fs::path& dir, std::vector<std::string>& out) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator(); ++it) {
        const auto ext = it->path().extension();
        if (it->is_regular_file() && (ext == ".mdb" || ext == ".accdb")) out.push_back(it->path().string());
    }
}

}  // namespace

std::vector<std::string> EveryDatabase(const testkit::TempDir& written) {
    std::vector<std::string> files;
    AddDatabases(MORVANE_ACCESS_FIXTURES, files);
    AddDatabases(MORVANE_E2E_FIXTURES, files);
    files.push_back(MORVANE_EXAMPLE_MDB);
    for (const auto& entry : fs::directory_iterator(MORVANE_TOOLS_TEST_DATA)) {
        if (entry.path().extension() != ".json") continue;
        const std::string mdb = written.NativePath(entry.path().stem().string() + ".mdb");
        const std::string cmd = std::string("'") + MORVANE_MKDB + "' '" + entry.path().string() + "' '" + mdb + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        files.push_back(mdb);
    }
    std::sort(files.begin(), files.end());
    return files;
}

void InParallel(int count, const std::function<void(int)>& work) {
    std::atomic<int> next{0};
    const unsigned threads = std::max(2u, std::min(8u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (int i; (i = next++) < count;) work(i);
        });
    for (auto& t : pool) t.join();
}

}  // namespace morvane::backendtest
