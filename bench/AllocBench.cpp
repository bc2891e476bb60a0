// Heap allocations of one generation per constant it writes ("Public Const" lines: the objects'
// own, their fields' and their parameters'), and per module line. Every allocation of this
// program through operator new is counted (the few allocations of the C libraries underneath
// go through malloc and are not).
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "BenchCommon.h"

namespace {
std::atomic<std::uint64_t> gNewCount{0};
}  // namespace

void* operator new(std::size_t size) {
    gNewCount.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace morvane::bench {

namespace {

struct ModuleLines {
    std::uint64_t Constants = 0;
    std::uint64_t Lines = 0;
};

// The lines of the two modules in dir, and how many of them are constants.
ModuleLines CountLines(const std::string& dir) {
    ModuleLines counted;
    for (const char* module : {"/modDbTblDefs.bas", "/modDbQryDefs.bas"}) {
        std::ifstream in(dir + module, std::ios::binary);
        std::string line;
        while (std::getline(in, line)) {
            ++counted.Lines;
            if (line.rfind("Public Const ", 0) == 0) ++counted.Constants;
        }
    }
    return counted;
}

double Per(std::uint64_t count, std::uint64_t of) {
    return of != 0 ? static_cast<double>(count) / static_cast<double>(of) : 0.0;
}

}  // namespace

int CountAllocations(const std::vector<std::string>& files) {
    std::printf("heap allocations (operator new) of one generation with our own decoder\n");
    for (const auto& path : files) {
        // One generation first, so that what is made once per process is not counted.
        GenerationRun(path, "own");
        const std::string dir = MakeTempDir();
        const std::uint64_t before = gNewCount.load();
        Generate(path, dir, "own");
        const std::uint64_t count = gNewCount.load() - before;
        const ModuleLines counted = CountLines(dir);
        std::filesystem::remove_all(dir);
        std::printf("  %-24s %12llu allocations, %9llu constants, %9llu lines: %.2f per constant, %.2f per line\n",
                    std::filesystem::path(path).filename().c_str(), static_cast<unsigned long long>(count),
                    static_cast<unsigned long long>(counted.Constants), static_cast<unsigned long long>(counted.Lines),
                    Per(count, counted.Constants), Per(count, counted.Lines));
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace morvane::bench
