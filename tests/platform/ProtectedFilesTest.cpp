#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "jet/JetMessages.h"
#include "jet/reader/DecoderBackend.h"
#include "jet/reader/JetFileSession.h"

namespace morvane::jetreader {
namespace {

using namespace morvane::jetwire;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(Probe, Print) {
    for (const std::string path : {std::string(MORVANE_ACCESS_FIXTURES "/mdb-reader/V2000-with-password.mdb"),
                                   std::string(MORVANE_ACCESS_FIXTURES "/mdb-reader/office-agile-encrypted.accdb"),
                                   std::string(MORVANE_PROTECTED_FIXTURES "/office-agile-4.2-encrypted.accdb")}) {
        JetFileSession s(MakeDecoderBackend());
        const Envelope open = OpenEnvelope(s.OpenBuffer(ReadAll(path), "password"));
        std::printf("%s: %d %s\n", path.c_str(), open.Status, std::string(open.Message).c_str());
        if (open.Status != Envelope::kOk) continue;
        const std::string answer = s.Handle(EncodeRequest(CatalogRequest{}));
        const Envelope e = OpenEnvelope(answer);
        CatalogAnswer cat;
        if (e.Status != Envelope::kOk || !DecodeAnswer(e.Body, cat)) { std::printf("  catalog: %s\n", std::string(e.Message).c_str()); continue; }
        for (const auto& c : cat.Entries) {
            if (c.Name.rfind("MSys", 0) == 0) continue;
            std::printf("  %d %s\n", c.Type, c.Name.c_str());
            if (c.Type != 1) continue;
            const std::string ans = s.Handle(EncodeRequest(TableRequest{c.Name}));
            const Envelope t = OpenEnvelope(ans);
            TableAnswer ta;
            if (t.Status == Envelope::kOk && DecodeAnswer(t.Body, ta)) {
                std::printf("    rows %u:", ta.Rows);
                for (auto& col : ta.Columns) std::printf(" %s", col.Name.c_str());
                std::printf("\n");
            } else std::printf("    %s\n", std::string(t.Message).c_str());
        }
    }
}

}  // namespace
}  // namespace morvane::jetreader
