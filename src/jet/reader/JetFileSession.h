#pragma once
// The reading side of the reader process: one open Jet file and the answers to the parent's
// requests (JetMessages.h). The file is read through an IJetBackend; whatever the backend
// does happens in here, inside the reader process, so a crash or a hang of it ends or stalls
// only that process.
//
// The session reads MSysObjects and the stored properties (LvProp) itself, so that property
// order is the stored order and the property parser cannot loop; long values are read chunk by
// chunk, capped by their declared length.

#include <memory>
#include <string>
#include <string_view>

#include "jet/reader/JetBackend.h"

namespace morvane::jetreader {

class JetFileSession {
public:
    // Reads through the given backend (MakeDefaultBackend() when none is given).
    explicit JetFileSession(std::unique_ptr<IJetBackend> backend = nullptr);
    ~JetFileSession();
    JetFileSession(const JetFileSession&) = delete;
    JetFileSession& operator=(const JetFileSession&) = delete;

    // Answers one request payload with one answer payload.
    [[nodiscard]] std::string Handle(std::string_view request);
    // Opens a file held in memory instead of by path (for the fuzz harness), with the database
    // password (empty: none); answers as kOpen.
    [[nodiscard]] std::string OpenBuffer(std::string_view bytes, std::string_view password = {});
    // True after kBye.
    [[nodiscard]] bool Finished() const noexcept { return mFinished; }

private:
    struct State;
    struct Handlers;
    std::unique_ptr<State> mState;
    bool mFinished = false;
};

}  // namespace morvane::jetreader
