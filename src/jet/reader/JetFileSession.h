#pragma once
// The reading side of the reader process: one open Jet file and the answers to the parent's
// requests (see JetProtocol.h). Everything libmdb does happens in here, inside the reader
// process; a crash or a hang of libmdb ends or stalls only that process.
//
// The session reads MSysObjects and the stored properties (LvProp) itself, so that property
// order is the stored order and the property parser cannot loop; long values are read chunk by
// chunk, capped by their declared length.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "jet/JetProtocol.h"

namespace morvane::jetreader {

class JetFileSession {
public:
    JetFileSession();
    ~JetFileSession();
    JetFileSession(const JetFileSession&) = delete;
    JetFileSession& operator=(const JetFileSession&) = delete;

    // Answers one request payload with one answer payload (without the length prefix).
    [[nodiscard]] std::string Handle(std::string_view request);
    // Opens a file held in memory instead of by path (for the fuzz harness).
    [[nodiscard]] std::string OpenBuffer(std::string_view bytes);
    // True after kBye.
    [[nodiscard]] bool Finished() const noexcept { return mFinished; }

    struct Impl;

private:
    std::unique_ptr<Impl> mImpl;
    bool mFinished = false;
};

// Pure helpers, shared with the tests of the reading code.
// Jet 4 text: UCS-2 little-endian, or the compressed form (starts FF FE) → UTF-8.
[[nodiscard]] std::string Jet4TextToUtf8(std::string_view raw);
// Jet 3 text: Windows-1252 bytes → UTF-8.
[[nodiscard]] std::string AnsiTextToUtf8(std::string_view raw);
// Parses a stored property blob (LvProp). Fails (returns false) on any structure that does not
// hold together; blocks parsed so far stay in out.
bool ParseLvProp(std::string_view blob, bool jet3, std::vector<jetwire::WireBlock>& out);
// True when the database header (first page) carries a database password.
[[nodiscard]] bool HeaderHasPassword(std::string_view firstPage);

}  // namespace morvane::jetreader
