// morvane-gen against mdb-schema on real files, each as a process, in turns. A file that either
// program cannot read is named and left out of the median.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "BenchCommon.h"

namespace morvane::bench {

namespace {

// The programs of the generations: "own" is morvane-gen itself, as it is installed; "libmdb"
// the tests' front end, which also loads libmdb and its libraries at every start.
struct Programs {
    std::string Gen;
    std::string Reference;
};

// The command line of one generation of file into dir with the backend.
std::vector<std::string> GenerationArgs(const Programs& programs, const std::string& backend, const std::string& file,
                                        const std::string& dir) {
    std::vector<std::string> argv{backend == "own" ? programs.Gen : programs.Reference};
    if (backend != "own") argv.push_back("--reader=" + backend);
    argv.push_back("-q");
    argv.push_back(file);
    argv.push_back(dir);
    return argv;
}

// One file's turns: the median of each backend's generation and of mdb-schema, or nothing when
// one of them could not read it (the line that says so is printed).
struct FileTimes {
    std::vector<double> Generation;  // per backend
    double MdbSchema = 0;
};

std::optional<FileTimes> TimeFile(const Programs& programs, const std::string& file, int reps) {
    const std::size_t nb = gBackends.size();
    std::vector<std::vector<double>> tg(nb);
    std::vector<double> ts;
    for (int i = 0; i < reps; ++i) {
        // The programs in turns, so that a change of the machine's load falls on all of them.
        std::vector<int> genStatus(nb, 0);
        for (std::size_t b = 0; b < nb; ++b) {
            const std::string dir = MakeTempDir();
            const auto argv = GenerationArgs(programs, gBackends[b], file, dir);
            const auto t0 = Clock::now();
            genStatus[b] = RunChild(argv, false).Status;
            tg[b].push_back(Seconds(t0));
            std::filesystem::remove_all(dir);
        }
        const auto t0 = Clock::now();
        const int schemaStatus = RunChild({"mdb-schema", file}, false).Status;
        ts.push_back(Seconds(t0));
        if (schemaStatus != 0 || std::any_of(genStatus.begin(), genStatus.end(), [](int s) { return s != 0; })) {
            std::printf("  %-32s left out: morvane-gen status", std::filesystem::path(file).filename().c_str());
            for (std::size_t b = 0; b < nb; ++b)
                std::printf(" %d (%s)", genStatus[b], BackendLabel(gBackends[b]).c_str());
            std::printf(", mdb-schema status %d\n", schemaStatus);
            return std::nullopt;
        }
    }
    FileTimes times;
    for (const auto& t : tg) times.Generation.push_back(Median(t));
    times.MdbSchema = Median(ts);
    return times;
}

// The median of the per-file ratios of each backend against the target.
bool ReportMedians(const std::vector<std::vector<double>>& ratios) {
    bool ok = true;
    for (std::size_t b = 0; b < ratios.size(); ++b) {
        const auto& r = ratios[b];
        const double m = Median(r);
        std::printf(
            "  median ratio morvane-gen/mdb-schema, %-7s over %zu files %5.2f  (range %.2f-%.2f; target <= 1.0: %s)\n",
            BackendLabel(gBackends[b]).c_str(), r.size(), m, *std::min_element(r.begin(), r.end()),
            *std::max_element(r.begin(), r.end()), Verdict(m <= 1.0));
        ok = ok && m <= 1.0;
    }
    return ok;
}

}  // namespace

int BenchFixtures(int reps, const std::vector<std::string>& files) {
    std::printf(
        "morvane-gen against mdb-schema on %zu files, median of %d turns each, morvane-gen with the reader's backend",
        files.size(), reps);
    for (const auto& backend : gBackends) std::printf(" %s", BackendLabel(backend).c_str());
    std::printf("\n");
    const std::filesystem::path bin = std::filesystem::path(SelfPath()).parent_path();
    const Programs programs{(bin / "morvane-gen").string(), (bin / "morvane-gen-reference").string()};
    std::vector<std::vector<double>> ratios(gBackends.size());
    for (const auto& file : files) {
        const std::optional<FileTimes> times = TimeFile(programs, file, reps);
        if (!times) continue;
        std::printf("  %-32s mdb-schema %6.2f ms", std::filesystem::path(file).filename().c_str(),
                    times->MdbSchema * 1e3);
        for (std::size_t b = 0; b < gBackends.size(); ++b) {
            const double ratio = times->Generation[b] / times->MdbSchema;
            ratios[b].push_back(ratio);
            std::printf("  %s %6.2f ms ratio %5.2f", BackendLabel(gBackends[b]).c_str(), times->Generation[b] * 1e3,
                        ratio);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    if (ratios.front().empty()) {
        std::printf("  no file was readable by all\n");
        return 1;
    }
    return ReportMedians(ratios) ? 0 : 1;
}

}  // namespace morvane::bench
