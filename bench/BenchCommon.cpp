/*
 * Runs the work the benchmark steps time, either as a generation inside this process or as another
 * program in a child process. GenerationRun wraps Generate in a temporary directory of its own,
 * while callers that need the two modules afterwards make the directory and remove it themselves.
 * Both ways of starting a child end in Spawn, which blocks until the child has ended. A failed
 * generation in this process throws; a failed child only shows in the Status of its ChildResult,
 * so callers have to look at it.
 */
#include "BenchCommon.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "generator/CDbMorvane.h"
#include "jet/reference/JetReaderClient.h"
#include "jet/engine/JetSchemaEngine.h"

extern char** environ;

namespace morvane::bench {

volatile std::size_t gSink = 0;
// The steps index their per-backend results by position in this list, so it must not change while
// a step runs.
std::vector<std::string> gBackends = {"own", "libmdb"};

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Takes its own copy, since sorting would disturb the caller's order of turns. An even count
// averages the two middle values: 1, 2, 3, 10 gives 2.5. At least one value is required.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const auto n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

std::string BackendLabel(const std::string& backend) { return backend.empty() ? "default" : backend; }

std::string MakeTempDir() {
    // mkdtemp overwrites the six X in place, so the pattern itself becomes the path returned.
    std::string pattern = (std::filesystem::temp_directory_path() / "morvane-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

std::size_t Generate(const std::string& path, const std::string& dir, const std::string& backend) {
    MorvaneServices services;
    JetEngineOptions options;
    // Any other name, the empty one included, keeps the default options.
    if (backend == "libmdb") {
        JetReaderOptions reader;
        reader.Backend = backend;
        options.Reading = ReaderClients(reader);
    }
    services.Engine = std::make_shared<JetSchemaEngine>(options);
    CDbMorvane generator(std::move(services));
    if (!generator.Init(Utf8ToText(path), Utf8ToText(dir + "/modDbTblDefs.bas"), Utf8ToText(dir + "/modDbQryDefs.bas"),
                        false)) {
        throw std::runtime_error("the generator cannot open " + path);
    }
    generator.Run();
    // Run's outcome is read here, before the sizes, so that a failed run is never measured as a
    // finished one.
    if (generator.LastRunError() != 0) throw std::runtime_error("the generation failed on " + path);
    return std::filesystem::file_size(dir + "/modDbTblDefs.bas") +
           std::filesystem::file_size(dir + "/modDbQryDefs.bas");
}

std::size_t GenerationRun(const std::string& path, const std::string& backend) {
    const std::string dir = MakeTempDir();
    const std::size_t bytes = Generate(path, dir, backend);
    std::filesystem::remove_all(dir);
    return bytes;
}

namespace {

// What the child's standard output became, read back from its file.
std::string ReadBack(int fd) {
    // The child wrote through a duplicate of this descriptor and the two share one file offset, so
    // reading has to go back to the start first.
    std::string out;
    ::lseek(fd, 0, SEEK_SET);
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    return out;
}

}  // namespace

namespace {

// Standard output: kept (into a temporary file read back), into a file of the caller's, or dropped.
enum class Output { Keep, File, Drop };

ChildResult Spawn(const std::vector<std::string>& argv, Output output, const std::string& outPath) {
    std::vector<char*> args;
    // These pointers borrow the strings of argv, which must outlive the spawn call.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    char keptPath[] = "/tmp/morvane-bench-out-XXXXXX";
    const int keptFd = output == Output::Keep ? ::mkstemp(keptPath) : -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    switch (output) {
    case Output::Keep: posix_spawn_file_actions_adddup2(&actions, keptFd, 1); break;
    case Output::File:
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        break;
    case Output::Drop: posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0); break;
    }
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    ChildResult result;
    // If the spawn fails, Status keeps its initial -1, which callers see as nonzero like any
    // failed exit.
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        ::wait4(pid, &status, 0, &usage);
        // As in a shell, a child ended by signal 9 gives 137.
        result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        result.MaxRssKiB = usage.ru_maxrss;
    }
    posix_spawn_file_actions_destroy(&actions);
    if (keptFd >= 0) {
        result.Out = ReadBack(keptFd);
        ::close(keptFd);
        ::unlink(keptPath);
    }
    return result;
}

}  // namespace

ChildResult RunChild(const std::vector<std::string>& argv, bool captureOut) {
    return Spawn(argv, captureOut ? Output::Keep : Output::Drop, {});
}

ChildResult RunChildInto(const std::vector<std::string>& argv, const std::string& outPath) {
    return Spawn(argv, Output::File, outPath);
}

std::string SelfPath() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

// getrusage's ru_maxrss would also carry the high-water mark of the process that spawned this
// one (the exec keeps it).
long OwnPeakKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // Skips the six characters of the label; strtol passes over the blanks and stops at the
        // unit.
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

}  // namespace morvane::bench
