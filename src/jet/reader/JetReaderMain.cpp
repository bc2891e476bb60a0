// morvane-jet-reader: answers the Jet schema source's requests over stdin/stdout, one frame
// per request and per answer (see JetMessages.h). Started by JetSchemaEngine only; it reads
// one file and keeps no state beyond the open file.

#include <cstdint>
#include <string>

#include "jet/JetProtocol.h"
#include "jet/platform/ReaderSide.h"
#include "jet/reader/JetFileSession.h"

namespace {

constexpr std::uint32_t kMaxRequest = 1024u * 1024u;  // requests are small

}  // namespace

int main() {
    if (!morvane::platform::PrepareReaderSide()) return 0;
    morvane::jetreader::JetFileSession session;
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
        const std::string header = morvane::jetwire::FrameHeader(answer.size());
        if (!morvane::platform::WriteAnswerBytes(header.data(), header.size()) ||
            !morvane::platform::WriteAnswerBytes(answer.data(), answer.size())) {
            return 0;
        }
    }
    return 0;
}
