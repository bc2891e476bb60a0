// Fuzz entry point over the reader's reading code: the pure parsers on the raw bytes, then the
// bytes opened as a database file and every request answered that the schema source would
// make, as the reader process does, through each backend the build has.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jet/reading/JetMessages.h"
#include "jet/reference/BackendChoice.h"
#include "jet/format/DatabaseHeader.h"
#include "jet/reading/JetFileSession.h"
#include "jet/format/JetText.h"
#include "jet/reading/WireValues.h"

using namespace morvane;
using namespace morvane::jetwire;

namespace {

std::string_view OkBody(const std::string& answer) {
    const Envelope e = OpenEnvelope(answer);
    return e.Status == Envelope::kOk ? e.Body : std::string_view();
}

void AskEverything(std::string_view bytes, std::unique_ptr<jetreader::IJetBackend> backend) {
    jetreader::JetFileSession session(std::move(backend));
    if (OpenEnvelope(session.OpenBuffer(bytes)).Status != Envelope::kOk) return;
    const std::string catalog = session.Handle(EncodeRequest(CatalogRequest{}));
    CatalogAnswer cat;
    if (OpenEnvelope(catalog).Status != Envelope::kOk || !DecodeAnswer(OkBody(catalog), cat)) return;
    for (const auto& e : cat.Entries) {
        if (e.Type == 1) {
            (void)session.Handle(EncodeRequest(TableRequest{e.Name}));
            const std::string open = session.Handle(EncodeRequest(RecordsRequest{e.Name}));
            RecordsAnswer cursor;
            if (OpenEnvelope(open).Status != Envelope::kOk || !DecodeAnswer(OkBody(open), cursor)) continue;
            for (int batch = 0; batch < 1000; ++batch) {
                const std::string rows = session.Handle(EncodeRequest(NextRequest{cursor.Cursor, 256}));
                NextAnswer next;
                if (OpenEnvelope(rows).Status != Envelope::kOk || !DecodeAnswer(OkBody(rows), next) || next.Done) break;
            }
            (void)session.Handle(EncodeRequest(CloseRequest{cursor.Cursor}));
        } else if (e.Type == 5) {
            (void)session.Handle(EncodeRequest(QueryRequest{e.Id}));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The pure parsers on their own, both dialects; and the messages, as a damaged answer.
    std::vector<WireBlock> blocks;
    (void)jetreader::ParseLvProp(bytes, false, blocks);
    (void)jetreader::ParseLvProp(bytes, true, blocks);
    (void)jetformat::Jet4TextToUtf8(bytes.substr(0, 4096));
    (void)jetformat::HeaderHasPassword(bytes.substr(0, 4096));
    {
        const std::string_view head = bytes.substr(0, 4096);
        TableAnswer t;
        CatalogAnswer c;
        QueryAnswer q;
        NextAnswer n;
        (void)DecodeAnswer(head, t);
        (void)DecodeAnswer(head, c);
        (void)DecodeAnswer(head, q);
        (void)DecodeAnswer(head, n);
        (void)DecodeRequest(head);
    }

    for (const char* name : {"own", "libmdb"})
        if (auto backend = jetreader::MakeBackend(name)) AskEverything(bytes, std::move(backend));
    return 0;
}
