// morvane-jet-reader, the tests' reference reader: answers the Jet schema source's requests
// over stdin/stdout, one frame per request and per answer (see JetMessages.h). Started by
// JetReaderClient only, never by the programs, which read in their own process; it reads one
// file and keeps no state beyond the open file.
//
// --backend=own|libmdb chooses how the file is read (BackendChoice.h); without it, the build's
// default. An unknown name, or one this build lacks, ends the reader at once with status 2
// and a line on standard error.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "jet/reading/JetWireFields.h"
#include "jet/reference/ReaderSide.h"
#include "jet/reference/BackendChoice.h"
#include "jet/reading/JetFileSession.h"
#include "text/Secret.h"

namespace {

constexpr std::uint32_t kMaxRequest = 1024u * 1024u;  // requests are small

}  // namespace

int main(int argc, char** argv) {
    // Its pipes as raw bytes; the reader goes when the program that started it goes.
    if (!morvane::platform::PrepareReaderSide()) return 0;
    std::string_view backendName = morvane::jetreader::DefaultBackendName();
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        constexpr std::string_view kBackend = "--backend=";
        if (arg.substr(0, kBackend.size()) != kBackend) {
            std::fprintf(stderr, "morvane-jet-reader: unknown argument '%s'\n", argv[i]);
            return 2;
        }
        backendName = arg.substr(kBackend.size());
    }
    std::unique_ptr<morvane::jetreader::IJetBackend> backend = morvane::jetreader::MakeBackend(backendName);
    if (!backend) {
        std::fprintf(stderr, "morvane-jet-reader: no backend '%.*s' in this build\n",
                     static_cast<int>(backendName.size()), backendName.data());
        return 2;
    }
    morvane::jetreader::JetFileSession session(std::move(backend));
    morvane::jetwire::FrameReader frames(kMaxRequest);
    std::string request;
    while (!session.Finished()) {
        frames.Begin(request);
        while (frames.State() == morvane::jetwire::FrameReader::kMore) {
            const auto room = frames.Room();
            const long got = morvane::platform::ReadRequestBytes(room.data(), room.size());
            if (got <= 0) return 0;
            frames.Took(static_cast<std::size_t>(got));
        }
        if (frames.State() == morvane::jetwire::FrameReader::kTooLong) return 2;
        const std::string answer = session.Handle(request);
        morvane::SecureWipe(request);  // the open request carries the password
        const std::string header = morvane::jetwire::FrameHeader(answer.size());
        if (!morvane::platform::WriteAnswerBytes(header.data(), header.size()) ||
            !morvane::platform::WriteAnswerBytes(answer.data(), answer.size())) {
            return 0;
        }
    }
    return 0;
}
