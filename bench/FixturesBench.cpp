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
// one of them could not read it (the line that says so is printed). mdb-schema runs twice a
// turn: with its output into a file of its directory, as a person keeps it (morvane-gen writes
// its two modules into files too, and making a file costs about 35 us on this kind of machine),
// and, for reference, with its output dropped.
struct FileTimes {
    std::vector<double> Generation;  // per backend
    double MdbSchema = 0;            // its output into a file
    double MdbSchemaDropped = 0;     // its output to /dev/null
};

std::optional<FileTimes> TimeFile(const Programs& programs, const std::string& file, int reps) {
    const std::size_t nb = gBackends.size();
    // The generations (one per backend), then mdb-schema into a file and to /dev/null.
    const std::size_t np = nb + 2;
    std::vector<std::vector<double>> times(np);
    std::vector<int> status(np, 0);
    for (int i = 0; i < reps; ++i) {
        // The programs in turns, every other turn in the reverse order, each with a directory
        // made before it and removed after it: a change of the machine's load, and the file
        // system's work left by the one before, fall on all of them alike.
        for (std::size_t k = 0; k < np; ++k) {
            const std::size_t p = i % 2 == 0 ? k : np - 1 - k;
            const std::string dir = MakeTempDir();
            const auto t0 = Clock::now();
            if (p < nb) {
                status[p] = RunChild(GenerationArgs(programs, gBackends[p], file, dir), false).Status;
            } else if (p == nb) {
                status[p] = RunChildInto({"mdb-schema", file}, dir + "/schema.sql").Status;
            } else {
                status[p] = RunChild({"mdb-schema", file}, false).Status;
            }
            times[p].push_back(Seconds(t0));
            std::filesystem::remove_all(dir);
        }
        if (std::any_of(status.begin(), status.end(), [](int s) { return s != 0; })) {
            std::printf("  %-32s left out: morvane-gen status", std::filesystem::path(file).filename().c_str());
            for (std::size_t b = 0; b < nb; ++b) std::printf(" %d (%s)", status[b], BackendLabel(gBackends[b]).c_str());
            std::printf(", mdb-schema status %d\n", std::max(status[nb], status[nb + 1]));
            return std::nullopt;
        }
    }
    FileTimes out;
    for (std::size_t b = 0; b < nb; ++b) out.Generation.push_back(Median(times[b]));
    out.MdbSchema = Median(times[nb]);
    out.MdbSchemaDropped = Median(times[nb + 1]);
    return out;
}

// The median of the per-file ratios of each backend: against mdb-schema writing into a file (the
// target) and, for reference, against mdb-schema with its output dropped.
bool ReportMedians(const std::vector<std::vector<double>>& ratios, const std::vector<std::vector<double>>& dropped) {
    bool ok = true;
    for (std::size_t b = 0; b < ratios.size(); ++b) {
        const auto& r = ratios[b];
        const double m = Median(r);
        std::printf(
            "  median ratio morvane-gen/mdb-schema, %-7s over %zu files %5.2f  (range %.2f-%.2f; target <= 1.0: %s)\n",
            BackendLabel(gBackends[b]).c_str(), r.size(), m, *std::min_element(r.begin(), r.end()),
            *std::max_element(r.begin(), r.end()), Verdict(m <= 1.0));
        std::printf("    for reference, against mdb-schema with its output to /dev/null: %.2f\n", Median(dropped[b]));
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
    // morvane-gen as a package installs it: a copy written in one go. The linker's own output
    // starts measurably slower for as long as the system keeps it in memory as written (in
    // small pieces, which cost more page faults to map), which no installed program does.
    const std::string installed = MakeTempDir();
    std::filesystem::copy_file(bin / "morvane-gen", std::filesystem::path(installed) / "morvane-gen");
    const Programs programs{(std::filesystem::path(installed) / "morvane-gen").string(),
                            (bin / "morvane-gen-reference").string()};
    std::vector<std::vector<double>> ratios(gBackends.size()), dropped(gBackends.size());
    for (const auto& file : files) {
        const std::optional<FileTimes> times = TimeFile(programs, file, reps);
        if (!times) continue;
        std::printf("  %-32s mdb-schema %6.2f ms (%6.2f ms to /dev/null)",
                    std::filesystem::path(file).filename().c_str(), times->MdbSchema * 1e3,
                    times->MdbSchemaDropped * 1e3);
        for (std::size_t b = 0; b < gBackends.size(); ++b) {
            const double ratio = times->Generation[b] / times->MdbSchema;
            ratios[b].push_back(ratio);
            dropped[b].push_back(times->Generation[b] / times->MdbSchemaDropped);
            std::printf("  %s %6.2f ms ratio %5.2f", BackendLabel(gBackends[b]).c_str(), times->Generation[b] * 1e3,
                        ratio);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    std::filesystem::remove_all(installed);
    if (ratios.front().empty()) {
        std::printf("  no file was readable by all\n");
        return 1;
    }
    return ReportMedians(ratios, dropped) ? 0 : 1;
}

}  // namespace morvane::bench
