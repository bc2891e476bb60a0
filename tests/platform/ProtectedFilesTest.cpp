// The three protected fixtures (a Jet 4 database password, agile encryption with header 4.4,
// RC4 CryptoAPI encryption with header 4.2; password "password") read through the reader
// session and our decoder, on both systems: with the right password each gives its one table
// Table1 (columns ID and Data, three rows, as the fixture's source documents); with a wrong or
// no password it is a Password failure that never repeats the password.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "jet/reading/JetMessages.h"
#include "jet/decoder/JetDecodeError.h"
#include "jet/decoder/JetFile.h"
#include "jet/reading/JetWireFields.h"
#include "jet/reading/DecoderBackend.h"
#include "jet/reading/JetFileSession.h"
#include "support/SharedFixtures.h"

namespace morvane::jetreader {
namespace {

using namespace morvane::jetwire;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const std::vector<std::string>& ProtectedFiles() {
    static const std::vector<std::string> files = {
        MORVANE_ACCESS_FIXTURES "/mdb-reader/V2000-with-password.mdb",
        MORVANE_ACCESS_FIXTURES "/mdb-reader/office-agile-encrypted.accdb",
        MORVANE_PROTECTED_FIXTURES "/office-agile-4.2-encrypted.accdb",
    };
    return files;
}

// Asks and keeps the answer, whose envelope points into it.
struct Asked {
    std::string Payload;
    Envelope Answer;
};
Asked Ask(JetFileSession& s, const Request& q) {
    Asked a;
    a.Payload = s.Handle(EncodeRequest(q));
    a.Answer = OpenEnvelope(a.Payload);
    return a;
}

TEST(ProtectedFiles, TheRightPasswordGivesTheFilesTablesAndRows) {
    MORVANE_NEEDS_ACCESS_FIXTURES();
    MORVANE_NEEDS_PROTECTED_FIXTURES();
    for (const std::string& path : ProtectedFiles()) {
        SCOPED_TRACE(path);
        const std::string bytes = ReadAll(path);
        ASSERT_GT(bytes.size(), 8192u);
        JetFileSession s(MakeDecoderBackend());
        const std::string opened = s.OpenBuffer(bytes, "password");
        ASSERT_EQ(OpenEnvelope(opened).Status, Envelope::kOk) << OpenEnvelope(opened).Message;

        const Asked catalog = Ask(s, CatalogRequest{});
        CatalogAnswer cat;
        ASSERT_TRUE(catalog.Answer.Status == Envelope::kOk && DecodeAnswer(catalog.Answer.Body, cat));
        std::vector<std::string> tables;
        for (const auto& e : cat.Entries)
            if (e.Type == 1 && e.Name.rfind("MSys", 0) != 0) tables.push_back(e.Name);
        EXPECT_EQ(tables, std::vector<std::string>{"Table1"});
        EXPECT_GT(cat.Entries.size(), 10u);  // the system tables and containers too

        const Asked table = Ask(s, TableRequest{"Table1"});
        TableAnswer def;
        ASSERT_TRUE(table.Answer.Status == Envelope::kOk && DecodeAnswer(table.Answer.Body, def));
        std::vector<std::string> columns;
        for (const auto& c : def.Columns) columns.push_back(c.Name);
        EXPECT_EQ(columns, (std::vector<std::string>{"ID", "Data"}));
        EXPECT_EQ(def.Rows, 3u);

        // The rows themselves lie on data pages that only decode with the right key.
        const Asked records = Ask(s, RecordsRequest{"Table1", ""});
        RecordsAnswer cursor;
        ASSERT_TRUE(records.Answer.Status == Envelope::kOk && DecodeAnswer(records.Answer.Body, cursor));
        const Asked next = Ask(s, NextRequest{cursor.Cursor, 100});
        ASSERT_EQ(next.Answer.Status, Envelope::kOk) << next.Answer.Message;
        NextAnswer batch;
        ASSERT_TRUE(DecodeAnswer(next.Answer.Body, batch));
        EXPECT_EQ(batch.Rows, 3u);
        EXPECT_EQ(batch.Columns, 2u);
        Reader values(batch.Values);
        std::vector<std::int64_t> ids;
        for (std::uint32_t r = 0; r < batch.Rows; ++r) {
            const WireValue id = values.Value();
            const WireValue data = values.Value();
            ids.push_back(id.Int);
            EXPECT_EQ(data.Tag, kText);
        }
        EXPECT_FALSE(values.Failed());
        EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 2, 3}));
    }
}

TEST(ProtectedFiles, AWrongOrMissingPasswordIsAPasswordFailure) {
    MORVANE_NEEDS_ACCESS_FIXTURES();
    MORVANE_NEEDS_PROTECTED_FIXTURES();
    // Letter case counts; a longer password whose first 20 characters are wrong is wrong.
    for (const std::string& path : ProtectedFiles()) {
        const std::string bytes = ReadAll(path);
        for (const char* given : {"", "Password", "PASSWORD", "passwor", "password ", "wrong-Qx7-\xc3\xa9"}) {
            SCOPED_TRACE(path + " with '" + given + "'");
            JetFileSession s(MakeDecoderBackend());
            const Envelope e = OpenEnvelope(s.OpenBuffer(bytes, given));
            ASSERT_EQ(e.Status, Envelope::kFailed);
            EXPECT_EQ(e.Kind, FailureKind::Password);
            EXPECT_EQ(e.Message.find("Qx7"), std::string::npos);
            EXPECT_EQ(Ask(s, CatalogRequest{}).Answer.Status, Envelope::kFailed);
        }
    }
}

// The agile fixture with its encryption header changed at the edges: an encryption of another
// kind is named, never taken for damage; a header of the known kind that does not hold
// together is damage.
TEST(ProtectedFiles, EncryptionsThatCannotBeReadAreNamed) {
    MORVANE_NEEDS_ACCESS_FIXTURES();
    MORVANE_NEEDS_PROTECTED_FIXTURES();
    using jetdecoder::DecodeError;
    using jetdecoder::DecodeErrorKind;
    const std::string agile = ReadAll(ProtectedFiles()[1]);
    ASSERT_GT(agile.size(), 8192u);
    constexpr std::size_t kInfo = 0x299;  // length, then major and minor version
    auto withVersion = [&](std::uint16_t major, std::uint16_t minor, std::uint32_t flags) {
        std::string b = agile;
        b[kInfo + 2] = static_cast<char>(major);
        b[kInfo + 4] = static_cast<char>(minor);
        for (int i = 0; i < 4; ++i) b[kInfo + 6 + i] = static_cast<char>((flags >> (8 * i)) & 0xFF);
        return b;
    };
    auto withXml = [&](const std::string& from, const std::string& to) {
        std::string b = agile;
        const std::size_t at = b.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        const std::size_t length =
            static_cast<unsigned char>(b[kInfo]) | (static_cast<unsigned char>(b[kInfo + 1]) << 8);
        const std::size_t grown = length + to.size() - from.size();
        b.replace(at, from.size(), to);
        b.erase(4096, to.size() - from.size());  // the page keeps its size (its tail is zeros)
        b[kInfo] = static_cast<char>(grown & 0xFF);
        b[kInfo + 1] = static_cast<char>(grown >> 8);
        return b;
    };
    struct Case {
        const char* what;
        std::string bytes;
        DecodeErrorKind kind;
        const char* names;  // in the message
    };
    const std::vector<Case> cases = {
        {"extensible encryption", withVersion(4, 3, 0), DecodeErrorKind::Encrypted, "(extensible encryption)"},
        {"standard AES encryption", withVersion(4, 2, 0x24), DecodeErrorKind::Encrypted, "AES"},
        {"the binary formats' RC4", withVersion(1, 1, 0), DecodeErrorKind::Encrypted, "RC4 encryption of the binary"},
        {"an unknown version", withVersion(9, 7, 0), DecodeErrorKind::Encrypted, "version 9.7"},
        {"no encryption header",
         [&] {
             std::string b = agile;
             b[kInfo] = b[kInfo + 1] = 0;
             return b;
         }(),
         DecodeErrorKind::Encrypted, "(no encryption header)"},
        {"another hash",
         withXml("hashAlgorithm=\"SHA512\" saltValue=\"DAyc", "hashAlgorithm=\"SHA384\" saltValue=\"DAyc"),
         DecodeErrorKind::Encrypted, "SHA384"},
        {"a spin count past the standard's limit", withXml("spinCount=\"100000\"", "spinCount=\"99999999\""),
         DecodeErrorKind::Damaged, "spin count"},
        {"a salt that is not base64", withXml("saltValue=\"DAyc", "saltValue=\"*Ayc"), DecodeErrorKind::Damaged,
         "saltValue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            jetdecoder::JetFile f(c.bytes, "password");
            ADD_FAILURE() << "opened";
        } catch (const DecodeError& e) {
            EXPECT_EQ(e.Kind(), c.kind) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.names), std::string::npos) << e.what();
            if (c.kind == DecodeErrorKind::Encrypted) {
                EXPECT_EQ(std::string(e.what()).rfind("this kind of encryption is not supported (", 0), 0u) << e.what();
            }
        }
    }
}

}  // namespace
}  // namespace morvane::jetreader
