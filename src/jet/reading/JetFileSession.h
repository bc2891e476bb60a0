#pragma once
// One open Jet file and the answers the schema source asks of it (JetReading.h), read through
// an IJetBackend. The programs read with our own decoder in their own process through a
// session; the reference reader program of the tests (JetReaderMain.cpp) answers the same
// questions over its pipes, through Handle.
//
// The session reads MSysObjects and the stored properties (LvProp) itself, so that property
// order is the stored order and the property parser cannot loop; long values are read chunk by
// chunk, capped by their declared length. Every walk over a table's rows is bounded by what
// the file can hold (its pages), so that no damage can make a walk endless.

#include <memory>
#include <string>
#include <string_view>

#include "jet/reading/JetReading.h"
#include "jet/reading/JetBackend.h"

namespace morvane::jetreader {

class JetFileSession final : public jetwire::IJetReading {
public:
    // Reads through the given backend (our own decoder when none is given).
    explicit JetFileSession(std::unique_ptr<IJetBackend> backend = nullptr);
    ~JetFileSession() override;

    jetwire::OpenAnswer Open(const jetwire::OpenRequest& request) override;
    // Opens a file held in memory instead of by path (the fuzz harness, tests), with the
    // database password (empty: none).
    jetwire::OpenAnswer OpenBytes(std::string_view bytes, std::string_view password = {});
    jetwire::CatalogAnswer Catalog() override;
    jetwire::TableAnswer Table(const jetwire::TableRequest& request) override;
    jetwire::RecordsAnswer Records(const jetwire::RecordsRequest& request) override;
    void Next(const jetwire::NextRequest& request, jetwire::RecordBatch& out) override;
    void Close(const jetwire::CloseRequest& request) override;
    jetwire::QueryAnswer Query(const jetwire::QueryRequest& request) override;
    void End() noexcept override;

    // The same over the wire (JetMessages.h; JetFileSessionWire.cpp): one request payload
    // answered with one answer payload, a failure as its envelope.
    [[nodiscard]] std::string Handle(std::string_view request);
    // OpenBytes with the database password (empty: none), answered as kOpen.
    [[nodiscard]] std::string OpenBuffer(std::string_view bytes, std::string_view password = {});
    // True after kBye.
    [[nodiscard]] bool Finished() const noexcept { return mFinished; }

private:
    struct State;
    std::unique_ptr<State> mState;
    bool mFinished = false;
};

}  // namespace morvane::jetreader
