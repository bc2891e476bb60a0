// Replays the decoder's fuzz entry point in a normal build: every file of the given
// directories (the checked-in corpus), and seeds made from the fixtures: each cut to its first
// pages, as the fuzzer starts from them. Any fault ends the program (or the sanitizer reports
// it); the exit status is 0 when every input was replayed.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Run(const std::string& input) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t corpus = 0, seeds = 0;
    bool fixtures = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--fixtures") {
            fixtures = true;
            continue;
        }
        std::vector<fs::path> files;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(arg, ec); !ec && it != fs::recursive_directory_iterator(); ++it)
            if (it->is_regular_file()) files.push_back(it->path());
        if (ec && fs::is_regular_file(arg)) files.push_back(arg);
        std::sort(files.begin(), files.end());
        for (const auto& f : files) {
            const std::string bytes = ReadAll(f);
            if (!fixtures) {
                Run(bytes);
                ++corpus;
                continue;
            }
            const auto ext = f.extension();
            if (ext != ".mdb" && ext != ".accdb") continue;
            // The whole file, and its first 4, 8 and 16 pages.
            Run(bytes);
            const std::size_t page = bytes.size() > 0x14 && bytes[0x14] == 0 ? 2048 : 4096;
            for (std::size_t pages : {4, 8, 16}) Run(bytes.substr(0, std::min(bytes.size(), pages * page)));
            seeds += 4;
        }
        fixtures = false;
    }
    std::printf("replayed %zu corpus inputs and %zu fixture seeds\n", corpus, seeds);
    return corpus + seeds > 0 ? 0 : 1;
}
