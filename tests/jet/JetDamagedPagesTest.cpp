// Page numbers that lead out of the file: a catalog row naming a table definition past the end,
// and real files cut at page boundaries. Whatever the reader gives for a table is that table's
// own (the columns and the record count of the whole file); what it cannot read is an error
// that names the table. libmdb answers a second read of a page it could not read with the
// bytes of the page before, so a wrong answer here would look like another table's data.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "jet/reading/JetMessages.h"
#include "jet/engine/JetSchemaEngine.h"
#include "jet/reading/JetFileSession.h"
#include "support/TempDir.h"
#include "text/Err.h"
#include "text/Text.h"
#include "support/SharedFixtures.h"

namespace morvane {
namespace {

std::string ReadFixture(const char* relative) {
    std::ifstream in(std::string(MORVANE_ACCESS_FIXTURES) + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::size_t PageSize(const std::string& file) { return file[0x14] == 0 ? 2048 : 4096; }

std::uint32_t Le32At(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(k)]);
    return v;
}
std::uint16_t Le16At(const std::string& s, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8);
}

// What the reader tells of one table: its columns and how many records a walk finds, or the
// failure (number and description) of the first step that failed.
struct TableView {
    std::vector<Text> Columns;
    long Records = 0;
    std::optional<ErrRecord> Failure;
};

std::map<Text, TableView> ViewTables(const Text& path, std::optional<ErrRecord>* openFailure = nullptr) {
    std::map<Text, TableView> out;
    JetSchemaEngine engine;
    try {
        auto db = engine.OpenDatabase(path);
        for (auto& t : db->TableDefs()) {
            TableView& v = out[t->Name()];
            try {
                for (auto& f : t->Fields()) v.Columns.push_back(f->Name());
                auto rs = t->OpenRecordset();
                for (; !rs->IsEOF(); rs->MoveNext()) ++v.Records;
            } catch (const VbError& e) {
                v.Failure = e.Record();
            }
        }
        db->Close();
    } catch (const VbError& e) {
        if (openFailure) *openFailure = e.Record();
    }
    return out;
}

// The catalog as the reader session reads it from the bytes.
std::vector<jetwire::CatalogEntry> CatalogOf(const std::string& file) {
    jetreader::JetFileSession session;
    if (jetwire::OpenEnvelope(session.OpenBuffer(file)).Status != jetwire::Envelope::kOk) return {};
    const std::string answer = session.Handle(jetwire::EncodeRequest(jetwire::CatalogRequest{}));
    jetwire::CatalogAnswer catalog;
    const jetwire::Envelope e = jetwire::OpenEnvelope(answer);
    if (e.Status != jetwire::Envelope::kOk || !jetwire::DecodeAnswer(e.Body, catalog)) return {};
    return catalog.Entries;
}

// Where the Id of the named object lies in its MSysObjects row: the row on a data page of the
// catalog (owned by its definition on page 2) that holds the name (ASCII, as Jet 3 and
// compressed Jet 4 text hold it, or UCS-2), and in it the one place of the Id's four bytes. npos when there is not exactly one such place.
std::size_t IdOffsetInCatalog(const std::string& file, const std::string& name, std::uint32_t id) {
    const std::size_t page = PageSize(file);
    const bool jet3 = page == 2048;
    const std::size_t countAt = jet3 ? 0x08 : 0x0c;
    std::size_t found = std::string::npos;
    int places = 0;
    for (std::size_t p = 3; (p + 1) * page <= file.size(); ++p) {
        const std::size_t base = p * page;
        if (file[base] != 0x01 || Le32At(file, base + 4) != 2) continue;
        const unsigned rows = Le16At(file, base + countAt);
        std::size_t end = page;  // rows are stored from the page's end backwards
        for (unsigned r = 0; r < rows; ++r) {
            const std::size_t start = Le16At(file, base + countAt + 2 + 2 * r) & 0x1FFF;
            if (start >= end) continue;
            const std::string row = file.substr(base + start, end - start);
            end = start;
            std::string ucs2;  // the name as Jet 4 stores it uncompressed
            for (char ch : name) ucs2 += {ch, '\0'};
            if (row.find(name) == std::string::npos && row.find(ucs2) == std::string::npos) continue;
            for (std::size_t at = 0; at + 4 <= row.size(); ++at)
                if (Le32At(row, at) == id) {
                    found = base + start + at;
                    ++places;
                }
        }
    }
    return places == 1 ? found : std::string::npos;
}

TEST(JetDamagedPages, TableDefinitionPastTheEndIsThatTablesErrorOnEveryAsk) {
    MORVANE_NEEDS_ACCESS_FIXTURES();
    // One four-byte change: the catalog row of a user table names a page past the end.
    struct Case {
        const char* Fixture;
        const char* Table;
    } cases[] = {{"jackcess/queryTestV2000.mdb", "Table1"},
                 {"jackcess/queryTestV1997.mdb", "Table1"},
                 {"jackcess/queryTestV2010.accdb", "Table1"}};
    const testkit::TempDir scratch;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Fixture);
        std::string file = ReadFixture(c.Fixture);
        std::optional<std::uint32_t> id;
        for (const auto& e : CatalogOf(file))
            if (e.Name == c.Table && e.Type == 1) id = static_cast<std::uint32_t>(e.Id);
        ASSERT_TRUE(id);
        const std::size_t at = IdOffsetInCatalog(file, c.Table, *id);
        ASSERT_NE(at, std::string::npos);
        const std::uint32_t pastTheEnd = static_cast<std::uint32_t>(file.size() / PageSize(file)) + 7;
        for (int k = 0; k < 4; ++k)
            file[at + static_cast<std::size_t>(k)] = static_cast<char>((pastTheEnd >> (8 * k)) & 0xFF);
        const std::string path = scratch.Native() + "/pointer.mdb";
        WriteFile(path, file);

        const auto original = ViewTables(Utf8ToText(std::string(MORVANE_ACCESS_FIXTURES) + "/" + c.Fixture));
        JetSchemaEngine engine;
        auto db = engine.OpenDatabase(Utf8ToText(path));
        bool listed = false;
        for (auto& t : db->TableDefs()) {
            if (t->Name() != Utf8ToText(c.Table)) {
                // Every other table reads as in the whole file.
                const TableView& was = original.at(t->Name());
                std::vector<Text> columns;
                for (auto& f : t->Fields()) columns.push_back(f->Name());
                EXPECT_EQ(columns, was.Columns) << TextToUtf8(t->Name());
                continue;
            }
            listed = true;
            // The fields, asked again, and the records: each ask fails the same clear way.
            for (int ask = 0; ask < 3; ++ask) {
                SCOPED_TRACE(ask);
                try {
                    if (ask < 2) {
                        const auto fields = t->Fields();
                        ADD_FAILURE() << "fields of the damaged table: " << fields.size() << ", first "
                                      << (fields.empty() ? "" : TextToUtf8(fields[0]->Name()));
                    } else {
                        (void)t->OpenRecordset();
                        ADD_FAILURE() << "records of the damaged table";
                    }
                } catch (const VbError& e) {
                    EXPECT_EQ(e.Record().Number, jeterr::UnrecognizedFormat);
                    EXPECT_TRUE(Contains(e.Record().Description, Utf8ToText(c.Table)))
                        << TextToUtf8(e.Record().Description);
                    EXPECT_TRUE(Contains(e.Record().Description, u"past the end of the file"))
                        << TextToUtf8(e.Record().Description);
                }
            }
        }
        EXPECT_TRUE(listed) << "a table whose definition is unreadable stays in the list";
        db->Close();
    }
}

TEST(JetDamagedPages, FileCutAtAPageBoundaryGivesEachTableItsOwnDataOrItsError) {
    MORVANE_NEEDS_ACCESS_FIXTURES();
    // Every cut of each file, from the first page after the catalog's definition. The Jet 3
    // file keeps catalog rows on its last pages: every cut of it loses some, and its open
    // fails as a whole.
    struct Case {
        const char* Fixture;
        bool SomeCutsOpen;
    } cases[] = {{"mdbtools-testdata/DateTestDatabase.mdb", true},
                 {"jackcess/queryTestV2010.accdb", true},
                 {"jackcess/queryTestV1997.mdb", false}};
    const testkit::TempDir scratch;
    const std::string path = scratch.Native() + "/cut.mdb";
    for (const auto& [fixture, someCutsOpen] : cases) {
        const std::string file = ReadFixture(fixture);
        const auto whole = ViewTables(Utf8ToText(std::string(MORVANE_ACCESS_FIXTURES) + "/" + fixture));
        ASSERT_FALSE(whole.empty()) << fixture;
        const std::size_t page = PageSize(file);
        int read = 0, failed = 0, opened = 0;
        for (std::size_t pages = 3; pages * page < file.size(); ++pages) {
            SCOPED_TRACE(std::string(fixture) + " cut after page " + std::to_string(pages - 1));
            WriteFile(path, file.substr(0, pages * page));
            std::optional<ErrRecord> openFailure;
            const auto cut = ViewTables(Utf8ToText(path), &openFailure);
            if (openFailure) {
                EXPECT_EQ(openFailure->Number, jeterr::UnrecognizedFormat);
                EXPECT_TRUE(Contains(openFailure->Description, u"cut.mdb")) << TextToUtf8(openFailure->Description);
                continue;
            }
            ++opened;
            for (const auto& [name, view] : cut) {
                const auto was = whole.find(name);
                ASSERT_NE(was, whole.end()) << TextToUtf8(name);
                if (view.Failure) {
                    ++failed;
                    EXPECT_EQ(view.Failure->Number, jeterr::UnrecognizedFormat);
                    EXPECT_TRUE(Contains(view.Failure->Description, name)) << TextToUtf8(view.Failure->Description);
                    continue;
                }
                ++read;
                EXPECT_EQ(view.Columns, was->second.Columns) << TextToUtf8(name);
                EXPECT_EQ(view.Records, was->second.Records) << TextToUtf8(name);
            }
        }
        if (!someCutsOpen) {
            EXPECT_EQ(opened, 0) << fixture;
            continue;
        }
        // Both kinds of answer occurred: the cuts reach the tables.
        EXPECT_GT(read, 0) << fixture;
        EXPECT_GT(failed, 0) << fixture;
    }
}

}  // namespace
}  // namespace morvane
