// morvane-gen-reference: morvane-gen for the tests, with a choice of reader. A first argument
// --reader=NAME picks it: "own" (the default) reads as morvane-gen does, with our own decoder
// in this process; "libmdb" and "own-process" read through the reference reader program
// (morvane-jet-reader beside this program, or $MORVANE_JET_READER) with that backend, in a
// process of its own. Everything else is morvane-gen's command line.

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/ProgramMain.h"
#include "platform/ProgramConsole.h"
#include "jet/reference/JetReaderClient.h"
#include "jet/engine/JetSchemaEngine.h"
#include "jet/reference/ReaderLocation.h"

namespace {

// What is wrong with the reader program, in the words of a message; empty when it is there and
// may be started.
std::string ReaderProblemText() {
    using namespace morvane;
    std::filesystem::path found;
    std::vector<std::filesystem::path> candidates;
    if (const char* env = std::getenv("MORVANE_JET_READER"); env != nullptr && *env != '\0') {
        candidates.emplace_back(env);
        std::error_code ec;
        if (std::filesystem::is_regular_file(env, ec)) found = env;
    } else {
        const ReaderLocation location = LocateJetReader();
        candidates = location.LookedAt;
        found = location.Found;
    }
    std::string looked;
    for (const auto& candidate : candidates) looked += (looked.empty() ? "" : ", ") + candidate.string();
    if (found.empty())
        return std::string("the reader program ") + JetReaderFileName() + " is missing (looked for " + looked + ")";
    if (const std::string problem = platform::StartProblem(found); !problem.empty())
        return "the reader program " + found.string() + " cannot be started: " + problem;
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    using namespace morvane;
    std::string reader = "own";
    constexpr std::string_view kReader = "--reader=";
    if (argc > 1 && std::string_view(argv[1]).substr(0, kReader.size()) == kReader) {
        reader = argv[1] + kReader.size();
        argv[1] = argv[0];
        --argc;
        ++argv;
    }
    JetEngineOptions options;
    std::function<std::string()> problem;
    if (reader == "libmdb" || reader == "own-process") {
        JetReaderOptions process;
        process.Backend = reader == "libmdb" ? "libmdb" : "own";
        options.Reading = ReaderClients(process);
        problem = ReaderProblemText;
    } else if (reader != "own") {
        std::fprintf(stderr, "morvane-gen-reference: --reader takes own, own-process or libmdb, not '%s'\n",
                     reader.c_str());
        return 2;
    }
    return MorvaneGenMain(argc, argv, std::make_shared<JetSchemaEngine>(options), problem);
}
