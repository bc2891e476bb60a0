#pragma once
// What the steps of morvane-bench share: the clock and medians, the reader backends the
// generations are timed with, one generation in this process, and other programs as processes.

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace morvane::bench {

using Clock = std::chrono::steady_clock;

[[nodiscard]] double Seconds(Clock::time_point since);
[[nodiscard]] double Median(std::vector<double> v);
[[nodiscard]] const char* Verdict(bool met);

// Keeps the optimiser from dropping work whose result nobody reads.
extern volatile std::size_t gSink;
inline void Keep(std::size_t value) { gSink = gSink + value; }

// The readers the generations are timed with, side by side: "own" (our own decoder in the
// program's process, as the programs read), "libmdb" (the tests' reference reader program with
// that backend).
extern std::vector<std::string> gBackends;
[[nodiscard]] std::string BackendLabel(const std::string& backend);

[[nodiscard]] std::string MakeTempDir();
// One generation of both modules into dir with the backend; the bytes of the two modules.
std::size_t Generate(const std::string& path, const std::string& dir, const std::string& backend);
// The same into a fresh temporary directory, removed again.
std::size_t GenerationRun(const std::string& path, const std::string& backend);

struct ChildResult {
    int Status = -1;
    long MaxRssKiB = 0;  // of the child and the descendants it waited for
    std::string Out;
};
// Runs the program (searched on PATH) to its end, its standard error to /dev/null and its
// standard output kept or dropped.
ChildResult RunChild(const std::vector<std::string>& argv, bool captureOut);
// The same with its standard output into the file at outPath, made or emptied by the child
// before it starts, as a shell's "> outPath" does.
ChildResult RunChildInto(const std::vector<std::string>& argv, const std::string& outPath);
// This program's path.
[[nodiscard]] std::string SelfPath();
// The peak resident size of this process's own memory, in KiB.
[[nodiscard]] long OwnPeakKiB();

// The steps, each returning the program's exit status.
int BenchBuffer(int reps);
int BenchSchema(int reps, const std::string& half, const std::string& one, const std::string& twice);
int BenchFixtures(int reps, const std::vector<std::string>& files);
int GenerateOnce(const std::string& path, const std::string& dir, const std::string& backend);
int CountAllocations(const std::vector<std::string>& files);

}  // namespace morvane::bench
