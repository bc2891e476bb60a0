// Files the writer makes with a database password and with encoded pages, read by our decoder
// (which checks the password), by libmdb and by mdb-reader (which read the encoding and the
// stored password without checking it): the writer and the decoder are checked against
// readers made elsewhere, and the password rules at their edges.
#include "MdbReaderDump.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include "jet/reading/JetMessages.h"
#include "jet/reading/DecoderBackend.h"
#include "jet/reading/JetFileSession.h"
#include "jet/reference/LibmdbBackend.h"

namespace morvane::testkit {
namespace {

using Json = nlohmann::ordered_json;
using namespace morvane::jetwire;

Json Description(const std::string& password, std::uint32_t key) {
    Json d = {
        {"tables",
         {{{"name", "tblSecret"},
           {"columns", {{{"name", "lngId"}, {"type", "Long"}}, {{"name", "strText"}, {"type", "Text"}, {"size", 40}}}},
           {"rows", {{1, "eins"}, {2, "zwei"}, {3, "drei"}}}}}}};
    if (!password.empty()) d["password"] = password;
    if (key != 0) d["encodingKey"] = key;
    return d;
}

std::string Bytes(const Json& description) {
    const auto v = jetwriter::JetWriter::Build(jetwriter::ParseDescription(description));
    return std::string(v.begin(), v.end());
}

// The open's failure kind (0 when it opened) and, once open, the user tables.
struct Read {
    int Failure = 0;
    std::vector<std::string> Tables;
};
Read Open(std::unique_ptr<jetreader::IJetBackend> backend, const std::string& bytes, const std::string& password) {
    jetreader::JetFileSession s(std::move(backend));
    const Envelope open = OpenEnvelope(s.OpenBuffer(bytes, password));
    Read r;
    if (open.Status != Envelope::kOk) {
        r.Failure = static_cast<int>(open.Kind);
        return r;
    }
    const std::string answer = s.Handle(EncodeRequest(CatalogRequest{}));
    const Envelope e = OpenEnvelope(answer);
    CatalogAnswer cat;
    if (e.Status != Envelope::kOk || !DecodeAnswer(e.Body, cat)) {
        r.Failure = -1;
        return r;
    }
    for (const auto& c : cat.Entries)
        if (c.Type == 1 && c.Name.rfind("MSys", 0) != 0) r.Tables.push_back(c.Name);
    return r;
}

constexpr int kPasswordFailure = static_cast<int>(FailureKind::Password);
const std::vector<std::string> kTables = {"tblSecret"};

TEST(PasswordFiles, TheDecoderChecksThePasswordAsTheEngineDoes) {
    const std::string twenty = "Ab3$efGh1jKlMn0pQrSt";                 // the most the header holds
    const std::string accents = "p\xc3\xa4ssw\xc3\xb6rd\xe2\x82\xac";  // pässwörd€
    const std::string emoji = "k\xf0\x9f\x94\x91y";                    // an emoji is two UTF-16 units
    struct Case {
        const char* what;
        std::string password;  // stored
        std::uint32_t key;
        std::string given;
        bool opens;
    };
    const std::vector<Case> cases = {
        {"no password, none given", "", 0, "", true},
        {"no password, one given (ignored)", "", 0, "whatever", true},
        {"encoded pages, no password", "", 0x5eed1234, "", true},
        {"encoded pages, a password given for none", "", 0x5eed1234, "x", true},
        {"right password", "secret", 0, "secret", true},
        {"none given", "secret", 0, "", false},
        {"letter case counts", "secret", 0, "Secret", false},
        {"a prefix is not enough", "secret", 0, "secre", false},
        {"nor a longer one", "secret", 0, "secrets", false},
        {"20 characters", twenty, 0, twenty, true},
        {"20 characters and more: the first 20 count", twenty, 0, twenty + "-and-more", true},
        {"19 of 20 characters", twenty, 0, twenty.substr(0, 19), false},
        {"one character", "x", 0, "x", true},
        {"non-ASCII", accents, 0, accents, true},
        {"non-ASCII, other letters", accents, 0, "passw\xc3\xb6rd\xe2\x82\xac", false},
        {"a character outside the BMP", emoji, 0, emoji, true},
        {"encoded pages and a password", "secret", 0xdeadbeef, "secret", true},
        {"encoded pages and a wrong password", "secret", 0xdeadbeef, "SECRET", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = Bytes(Description(c.password, c.key));
        const Read r = Open(jetreader::MakeDecoderBackend(), bytes, c.given);
        if (c.opens) {
            EXPECT_EQ(r.Failure, 0);
            EXPECT_EQ(r.Tables, kTables);
        } else {
            EXPECT_EQ(r.Failure, kPasswordFailure);
        }
    }
}

TEST(PasswordFiles, OtherReadersReadWhatTheWriterEncodedAndStored) {
    // The pages are encoded indeed; the reference backend refuses any file with a password (its
    // checks of the raw pages do not decode them, so it cannot read encoded files either).
    const std::string encoded = Bytes(Description("", 0x5eed1234));
    EXPECT_NE(encoded.substr(4096, 4096), Bytes(Description("", 0)).substr(4096, 4096));
    EXPECT_EQ(Open(jetreader::MakeLibmdbBackend(), Bytes(Description("secret", 0)), "secret").Failure,
              kPasswordFailure);

    // mdb-reader reads the stored password back (it does not check it) and the encoded rows.
    for (const auto& [password, key] : std::vector<std::pair<std::string, std::uint32_t>>{
             {"Ab3$efGh1jKlMn0pQrSt", 0}, {"p\xc3\xa4ssw\xc3\xb6rd\xe2\x82\xac", 0x13572468}}) {
        SCOPED_TRACE(password);
        Json dump;
        std::string whyNot;
        const std::string path = WriteDatabase(Description(password, key), "password.mdb");
        if (!DumpWithMdbReader(path, dump, whyNot)) GTEST_SKIP() << whyNot;
        EXPECT_EQ(dump["password"], password);
        Json rows;
        for (const auto& t : dump["tables"])
            if (t["name"] == "tblSecret") rows = t["rows"];
        EXPECT_EQ(rows, Json::parse(R"([[1,"eins"],[2,"zwei"],[3,"drei"]])"));
    }
}

// The password's mask is the creation date's whole days cut toward zero, in the writer as in
// the decoder: a file made before 1899-12-30 at a time of day (a negative date with a fraction)
// opens with its password and with no other. (Jackcess cuts toward zero too; mdb-reader rounds
// down, and reads such a password one off in every fourth byte.)
TEST(PasswordFiles, ThePasswordMaskOfADateBeforeTheEpochIsItsDaysCutTowardZero) {
    const std::string password = "p\xc3\xa4ssw\xc3\xb6rd";
    for (const char* created : {"1899-12-29 12:00:00", "1850-06-01 18:00:00", "1899-12-30 06:00:00"}) {
        SCOPED_TRACE(created);
        Json d = Description(password, 0);
        d["created"] = created;
        const std::string bytes = Bytes(d);
        const Read r = Open(jetreader::MakeDecoderBackend(), bytes, password);
        EXPECT_EQ(r.Failure, 0);
        EXPECT_EQ(r.Tables, kTables);
        EXPECT_EQ(Open(jetreader::MakeDecoderBackend(), bytes, "passw\xc3\xb6rd").Failure, kPasswordFailure);
    }
}

TEST(PasswordFiles, TheWriterRefusesPasswordsTheHeaderCannotHold) {
    EXPECT_THROW((void)jetwriter::ParseDescription(Description("Ab3$efGh1jKlMn0pQrStU", 0)),
                 jetwriter::DescriptionError);
    Json badKey = Description("", 0);
    badKey["encodingKey"] = 0;
    EXPECT_THROW((void)jetwriter::ParseDescription(badKey), jetwriter::DescriptionError);
    badKey["encodingKey"] = "12";
    EXPECT_THROW((void)jetwriter::ParseDescription(badKey), jetwriter::DescriptionError);
}

}  // namespace
}  // namespace morvane::testkit
