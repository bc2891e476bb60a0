// A plain mutation driver for the fuzz entry point, for machines without libFuzzer.
//
//   jet_fuzz_replay [--mutants N] [--strict] path…
//
// Every .mdb/.accdb under the given directories (or the given files) is run through the entry
// point once, and with --mutants N also N seeded damaged copies of it. Each input runs in a
// child process with an address-space limit and an alarm, so that a crash or a hang is
// counted, not fatal. With --strict a crash or hang makes the exit status 1. Used as the short
// run in CI and to replay the crash files of a long libFuzzer run.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// Bit flips, overwritten integers, truncation anywhere or at a page boundary, zeroed pages,
// and page numbers past the end of the file written where the catalog, the definitions and
// the row pointers lie (as a page number, or as a row pointer: page << 8 | row).
std::string Mutate(std::string m, std::mt19937& rng) {
    const std::size_t page = m.size() > 0x14 && m[0x14] == 0 ? 2048 : 4096;
    const std::size_t pages = m.size() / page;
    for (int e = 0, n = 1 + static_cast<int>(rng() % 4); e < n && !m.empty(); ++e) {
        std::size_t limit = (rng() % 2) ? std::min(m.size(), page * 24) : m.size();
        std::size_t at = rng() % limit;
        switch (rng() % 6) {
        case 0: m[at] ^= static_cast<char>(1u << (rng() % 8)); break;
        case 1: {
            std::uint32_t v = (rng() % 2) ? 0u : static_cast<std::uint32_t>(rng());
            for (int k = 0; k < 4 && at + k < m.size(); ++k) m[at + k] = static_cast<char>(v >> (8 * k));
            break;
        }
        case 2: m.resize(at); break;
        case 3:
            if ((at / page + 1) * page <= m.size()) std::memset(m.data() + (at / page) * page, 0, page);
            break;
        case 4: m.resize((at / page) * page); break;
        case 5: {
            const std::uint32_t past = static_cast<std::uint32_t>(pages + rng() % 64);
            const std::uint32_t v = (rng() % 2) ? past : (past << 8) | (rng() % 4);
            for (int k = 0; k < 4 && at + k < m.size(); ++k) m[at + k] = static_cast<char>(v >> (8 * k));
            break;
        }
        }
    }
    return m;
}

enum class Result { Ok, Crash, Hang };

Result RunChild(const std::string& bytes) {
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        // libmdb reports every damaged page on standard error; the counts are what matters
        // (JET_FUZZ_STDERR=1 keeps it, to read a sanitizer's report).
        if (!std::getenv("JET_FUZZ_STDERR"))
            if (int null = open("/dev/null", O_WRONLY); null >= 0) dup2(null, 2);
#if !defined(__SANITIZE_ADDRESS__)  // its shadow memory needs far more address space
        struct rlimit as = {2ull << 30, 2ull << 30};
        setrlimit(RLIMIT_AS, &as);
#endif
        struct rlimit core = {0, 0};
        setrlimit(RLIMIT_CORE, &core);
        alarm(10);
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        _exit(0);
    }
    int status = 0;
    if (pid < 0) return Result::Crash;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) return WTERMSIG(status) == SIGALRM ? Result::Hang : Result::Crash;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Result::Ok : Result::Crash;
}

}  // namespace

int main(int argc, char** argv) {
    int mutants = 0;
    bool strict = false;
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--mutants" && i + 1 < argc) {
            mutants = std::atoi(argv[++i]);
        } else if (a == "--strict") {
            strict = true;
        } else if (std::filesystem::is_directory(a)) {
            for (const auto& e : std::filesystem::recursive_directory_iterator(a)) {
                const auto ext = e.path().extension();
                if (e.is_regular_file() && (ext == ".mdb" || ext == ".accdb")) files.push_back(e.path());
            }
        } else {
            files.emplace_back(a);
        }
    }
    std::sort(files.begin(), files.end());
    int runs = 0, crashes = 0, hangs = 0;
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        const std::string seed((std::istreambuf_iterator<char>(in)), {});
        std::mt19937 rng(static_cast<std::uint32_t>(std::hash<std::string>{}(f.filename().string())));
        for (int m = 0; m <= mutants; ++m) {
            Result r = RunChild(m == 0 ? seed : Mutate(seed, rng));
            ++runs;
            if (r == Result::Crash) ++crashes;
            if (r == Result::Hang) ++hangs;
            if (r != Result::Ok)
                std::printf("%s: %s %s #%d\n", r == Result::Crash ? "CRASH" : "HANG", f.string().c_str(),
                            m == 0 ? "as is" : "mutant", m);
        }
    }
    std::printf("%d inputs from %zu files: %d crashes, %d hangs\n", runs, files.size(), crashes, hangs);
    if (files.empty()) return 1;
    return strict && (crashes || hangs) ? 1 : 0;
}
