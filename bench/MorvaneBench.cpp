// morvane-bench: speed and memory of the generator, measured side by side in one run, so that
// the ratios mean something on a shared machine.
//
//   morvane-bench [--reader=PROGRAM] buffer [REPS]
//       cStringBuffer against std::u16string appends: 10 MiB of text from 20-unit pieces and
//       from whole lines.
//   morvane-bench [--reader=PROGRAM] [--backend=NAME] schema [--reps N] HALF.mdb ONE.mdb DOUBLE.mdb
//       On the 1x file, in turns: (1) the limit, the least work that gives the same modules: a
//       bare libmdb walk reading what identical modules need, writing as many bytes as the
//       generation writes (and, for reference, a walk of the type tables' id and name columns
//       only, writing nothing), (2) the schema source alone, (3) the whole generation into a
//       temporary directory, once with each reader backend, (4) mdb-schema as a process.
//       Medians and their ratios, the wall time of (3) on the half and the double file, and the
//       peak resident memory of a generation of the double file, for each backend.
//   morvane-bench [--reader=PROGRAM] [--backend=NAME] fixtures [--reps N] FILE...
//       morvane-gen (own) and the tests' morvane-gen-reference --reader=libmdb against
//       mdb-schema, all as processes, on each file; the median of the per-file ratios for each.
//   morvane-bench generate-once FILE DIR [BACKEND]
//       One generation; prints the peak resident memory of this process and of its reader.
//   morvane-bench allocs FILE...
//       One generation of each file with our own decoder, its heap allocations counted (every
//       operator new of this program is counted): the allocations per constant written.
//
// --reader=PROGRAM: the reader program every generation uses (in this process and in the
// processes it starts); the default is the one the generator finds itself.
// --backend=own|libmdb|both: the reader backends the generations are timed with, side by side
// in the same turns; default both.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchCommon.h"

using namespace morvane::bench;

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: morvane-bench [--reader=PROGRAM] buffer [REPS]\n"
                 "       morvane-bench [--reader=PROGRAM] [--backend=own|libmdb|both] schema [--reps N] HALF.mdb "
                 "ONE.mdb DOUBLE.mdb\n"
                 "       morvane-bench [--reader=PROGRAM] [--backend=own|libmdb|both] fixtures [--reps N] FILE...\n"
                 "       morvane-bench generate-once FILE DIR [BACKEND]\n"
                 "       morvane-bench allocs FILE...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        std::vector<std::string> args(argv + 1, argv + argc);
        // The reader program for every generation, here and in the processes started from here.
        // The reader's backends the generations are timed with: both by default.
        while (!args.empty() && (args[0].rfind("--reader=", 0) == 0 || args[0].rfind("--backend=", 0) == 0)) {
            if (args[0].rfind("--reader=", 0) == 0) {
                const std::string reader = std::filesystem::absolute(args[0].substr(9)).string();
                if (::setenv("MORVANE_JET_READER", reader.c_str(), 1) != 0) throw std::runtime_error("setenv failed");
            } else {
                const std::string backend = args[0].substr(10);
                if (backend == "both") {
                    gBackends = {"own", "libmdb"};
                } else if (backend == "own" || backend == "libmdb") {
                    gBackends = {backend};
                } else {
                    return Usage();
                }
            }
            args.erase(args.begin());
        }
        if (args.empty()) return Usage();
        if (args[0] == "buffer") return BenchBuffer(args.size() > 1 ? std::atoi(args[1].c_str()) : 15);
        if (args[0] == "generate-once" && (args.size() == 3 || args.size() == 4)) {
            return GenerateOnce(args[1], args[2], args.size() == 4 ? args[3] : std::string());
        }
        if (args[0] == "allocs" && args.size() > 1) return CountAllocations({args.begin() + 1, args.end()});
        if (args[0] == "schema" || args[0] == "fixtures") {
            int reps = 3;
            std::vector<std::string> files;
            for (std::size_t i = 1; i < args.size(); ++i) {
                if (args[i] == "--reps" && i + 1 < args.size()) {
                    reps = std::max(1, std::atoi(args[++i].c_str()));
                } else {
                    files.push_back(args[i]);
                }
            }
            if (args[0] == "fixtures") return files.empty() ? Usage() : BenchFixtures(reps, files);
            if (files.size() != 3) return Usage();
            return BenchSchema(reps, files[0], files[1], files[2]);
        }
        return Usage();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "morvane-bench: %s\n", e.what());
        return 1;
    }
}
