// The catalog's damage that looks like a sound state: on every sound file the witness (the
// row count of the catalog's table definition) agrees with the rows read and every catalog page
// belongs to the catalog; each kind of damage placed in a real file fails the catalog's read
// with a message that names the page and, where it is known, the object.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "PageBuilder.h"
#include "Snapshot.h"
#include "jet/decoder/JetBytes.h"
#include "jet/decoder/JetDecodeError.h"
#include "jet/decoder/JetFile.h"
#include "jet/decoder/JetRows.h"
#include "jet/decoder/JetTableDef.h"
#include "jet/decoder/JetUsageMap.h"
#include "jet/reading/DecoderBackend.h"
#include "jet/reading/SystemTables.h"

namespace morvane::decodertest {
namespace {

namespace fs = std::filesystem;
namespace dec = jetdecoder;
using B = PageBuilder;

std::vector<std::string> SoundFiles() {
    std::vector<std::string> out;
    for (const char* dir : {MORVANE_ACCESS_FIXTURES, MORVANE_E2E_FIXTURES}) {
        for (const auto& e : fs::recursive_directory_iterator(dir)) {
            const auto ext = e.path().extension();
            if (e.is_regular_file() && (ext == ".mdb" || ext == ".accdb")) out.push_back(e.path().string());
        }
    }
    out.push_back(MORVANE_EXAMPLE_MDB);
    return out;
}

// The catalog read as the reader reads it; "" or the failure's text.
std::string CatalogFailure(const std::string& bytes) {
    auto backend = jetreader::MakeDecoderBackend();
    try {
        const auto format = backend->OpenBuffer(bytes, {});
        if (!format || format->Encrypted) return "not opened";
        (void)jetreader::ReadCatalog(*backend, format->Version == jetreader::JetVersion::Jet3);
    } catch (const jetreader::DamagedFile& e) {
        return e.what();
    }
    return "";
}

TEST(JetDecoderCatalogWitness, AgreesOnEverySoundFile) {
    std::size_t files = 0, catalogRows = 0;
    for (const auto& path : SoundFiles()) {
        SCOPED_TRACE(path);
        const std::string bytes = ReadWholeFile(path);
        std::unique_ptr<dec::JetFile> file;
        try {
            file = std::make_unique<dec::JetFile>(bytes);
        } catch (const dec::DecodeError& e) {
            // Protected files open only with their password (their catalogs are read there).
            EXPECT_TRUE(e.Kind() == dec::DecodeErrorKind::Encrypted || e.Kind() == dec::DecodeErrorKind::Password)
                << e.what();
            continue;
        }
        const dec::TableDef catalog = dec::ReadTableDef(*file, "MSysObjects", 2);
        // Every page of its usage map is one of its data pages.
        for (const std::uint32_t p : dec::UsageMapPages(*file, catalog.UsageMap, "catalog")) {
            const dec::PageBytes page = file->Page(p, "catalog");
            EXPECT_EQ(dec::bytes::U8(*page, 0), dec::kPageData) << "page " << p;
            EXPECT_EQ(dec::bytes::U32(*page, 4), 2u) << "page " << p;
        }
        // Its definition counts the rows read, overflow rows once.
        dec::RowCursor cursor(*file, catalog, true);
        std::vector<dec::Field> fields;
        std::size_t rows = 0;
        while (cursor.Next(fields)) ++rows;
        EXPECT_EQ(rows, catalog.NumRows);
        EXPECT_EQ(CatalogFailure(bytes), "");
        ++files;
        catalogRows += rows;
    }
    EXPECT_GE(files, 25u);
    std::printf("the witness agrees on %zu files, %zu catalog rows\n", files, catalogRows);
}

// Row r of catalog page n in the file's bytes: where its slot and its bytes lie.
struct CatalogRow {
    std::size_t Slot = 0, Start = 0, End = 0;
};
constexpr std::uint32_t kPage = 14;  // the catalog's data page in queryTestV2000.mdb
constexpr std::size_t kPageSize = 4096;

CatalogRow RowAt(const std::string& bytes, unsigned r) {
    const std::size_t page = kPage * kPageSize;
    CatalogRow row;
    row.Slot = page + 0x0e + 2 * r;
    row.Start = page + (dec::bytes::U16(bytes, row.Slot) & 0x1FFF);
    row.End = page + (r == 0 ? kPageSize : (dec::bytes::U16(bytes, row.Slot - 2) & 0x1FFF));
    return row;
}

TEST(JetDecoderCatalogWitness, EachKindOfDamageIsNamed) {
    const std::string sound = ReadWholeFile(std::string(MORVANE_ACCESS_FIXTURES) + "/jackcess/queryTestV2000.mdb");
    ASSERT_EQ(CatalogFailure(sound), "");
    // The live rows of the page, and the object of a row 5 (its name checked below).
    std::vector<unsigned> live;
    for (unsigned r = 0; r < dec::bytes::U16(sound, kPage * kPageSize + 0x0c); ++r)
        if ((dec::bytes::U16(sound, RowAt(sound, r).Slot) & 0xC000) == 0) live.push_back(r);
    ASSERT_GE(live.size(), 8u);
    const unsigned victim = live[5], other = live[6];

    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        const char* message;
    };
    const Case cases[] = {
        {"A: a live row marked deleted",
         [&](std::string& b) {
             B::Put16(b, RowAt(b, victim).Slot, dec::bytes::U16(b, RowAt(b, victim).Slot) | 0x8000);
         },
         "catalog (MSysObjects, page 14): 29 objects read where its table definition counts 30"},
        {"B: the row count one short",
         [&](std::string& b) {
             const std::size_t at = kPage * kPageSize + 0x0c;
             B::Put16(b, at, static_cast<std::uint16_t>(dec::bytes::U16(b, at) - 1));
         },
         "catalog (MSysObjects, page 14): 29 objects read where its table definition counts 30"},
        {"C: a catalog page owned by another table", [&](std::string& b) { B::Put32(b, kPage * kPageSize + 4, 5); },
         "MSysObjects: page 14 of its usage map belongs to the table at page 5"},
        {"E: an overflow pointer to a live row",
         [&](std::string& b) {
             const CatalogRow row = RowAt(b, victim);
             B::Put16(b, row.Slot, static_cast<std::uint16_t>((row.Start - kPage * kPageSize) | 0x4000));
             B::Put32(b, row.Start, (kPage << 8) | other);
         },
         ": its overflow pointer leads to row"},
        {"F: the variable data ends past the row",
         [&](std::string& b) {
             const CatalogRow row = RowAt(b, victim);
             const std::size_t n = row.End - row.Start;
             const std::size_t mask = (dec::bytes::U16(b, row.Start) + 7) / 8;
             const std::size_t vars = dec::bytes::U16(b, row.Start + n - mask - 2);
             B::Put16(b, row.Start + n - mask - 4 - 2 * vars, static_cast<std::uint16_t>(n + 10));
         },
         "variable data ends past the row"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string damaged = sound;
        c.damage(damaged);
        const std::string failure = CatalogFailure(damaged);
        EXPECT_NE(failure.find(c.message), std::string::npos) << failure;
        if (c.what[0] == 'E' || c.what[0] == 'F') {
            EXPECT_NE(failure.find("MSysObjects, row " + std::to_string(victim) + " of page 14"), std::string::npos)
                << failure;
        }
    }
}

// A catalog name that is empty: the row, its page and the object before it are named.
TEST(JetDecoderCatalogWitness, AnObjectWithoutANameIsDamage) {
    std::string bytes = ReadWholeFile(std::string(MORVANE_ACCESS_FIXTURES) + "/jackcess/queryTestV2000.mdb");
    const dec::JetFile file(bytes);
    const dec::TableDef catalog = dec::ReadTableDef(file, "MSysObjects", 2);
    const dec::ColumnDef* name = nullptr;
    for (const auto& c : catalog.Columns)
        if (c.Name == "Name") name = &c;
    ASSERT_NE(name, nullptr);
    // The last live row of page 14: its Name's end moved onto its start.
    unsigned r = 0;
    for (unsigned i = 0; i < dec::bytes::U16(bytes, kPage * kPageSize + 0x0c); ++i)
        if ((dec::bytes::U16(bytes, RowAt(bytes, i).Slot) & 0xC000) == 0) r = i;
    const CatalogRow row = RowAt(bytes, r);
    const std::size_t n = row.End - row.Start;
    const std::size_t mask = (dec::bytes::U16(bytes, row.Start) + 7) / 8;
    const std::size_t entry = row.Start + n - mask - 4 - 2 * name->VarIndex;
    B::Put16(bytes, entry - 2, dec::bytes::U16(bytes, entry));
    const std::string failure = CatalogFailure(bytes);
    EXPECT_NE(failure.find("catalog (MSysObjects), row " + std::to_string(r) + " of page 14: an object without a name"),
              std::string::npos)
        << failure;
}

}  // namespace
}  // namespace morvane::decodertest
