// The catalog's name index on every real Access file we have: the engine's name order read from
// it, against the order that our collation rule gives, and why the two part where they part.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "jet/engine/JetSchemaEngine.h"
#include "jet/decoder/JetIndex.h"
#include "jet/reading/DecoderBackend.h"
#include "jet/reading/SystemTables.h"
#include "text/Text.h"
#ifdef MORVANE_TEST_LIBMDB
#include "jet/reference/LibmdbBackend.h"
#include "support/SharedFixtures.h"
#endif

namespace morvane {
namespace {

using jetwire::CatalogEntry;

std::vector<std::string> SharedFixtures() {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(MORVANE_ACCESS_FIXTURES)) {
        const std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && (ext == ".mdb" || ext == ".accdb")) files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The catalog as the reader reads it; nothing when the file cannot be opened (encrypted, a
// password).
std::optional<std::vector<CatalogEntry>> CatalogOf(jetreader::IJetBackend& backend, const std::string& path) {
    try {
        const auto format = backend.OpenFile(path, {});
        if (!format || format->Encrypted) return std::nullopt;
        return jetreader::ReadCatalog(backend, format->Version == jetreader::JetVersion::Jet3).Entries;
    } catch (const jetreader::DamagedFile&) {
        return std::nullopt;
    }
}

std::vector<std::string> Names(std::vector<const CatalogEntry*> entries, bool byIndex) {
    std::stable_sort(entries.begin(), entries.end(), [byIndex](const CatalogEntry* a, const CatalogEntry* b) {
        return byIndex ? a->NameOrder < b->NameOrder : JetNameOrder(Utf8ToText(a->Name), Utf8ToText(b->Name)) < 0;
    });
    std::vector<std::string> out;
    for (const auto* e : entries) out.push_back(e->Name);
    return out;
}

TEST(JetCatalogIndex, EveryReadableFixtureHasItAndListsEachRowOnce) {
    int read = 0;
    for (const std::string& path : SharedFixtures()) {
        SCOPED_TRACE(path);
        const auto backend = jetreader::MakeDecoderBackend();
        const auto catalog = CatalogOf(*backend, path);
        if (!catalog) continue;
        ++read;
        std::vector<std::int32_t> places;
        for (const auto& e : *catalog) places.push_back(e.NameOrder);
        std::sort(places.begin(), places.end());
        for (std::size_t i = 0; i < places.size(); ++i) ASSERT_EQ(places[i], static_cast<std::int32_t>(i));
#ifdef MORVANE_TEST_LIBMDB
        const auto reference = jetreader::MakeLibmdbBackend();
        const auto again = CatalogOf(*reference, path);
        ASSERT_TRUE(again.has_value());
        ASSERT_EQ(again->size(), catalog->size());
        // The reference reader may walk the rows in another order; each object keeps its place.
        std::map<std::int32_t, std::int32_t> placeOf;
        for (const auto& e : *catalog) placeOf[e.Id] = e.NameOrder;
        for (const auto& e : *again) EXPECT_EQ(e.NameOrder, placeOf.at(e.Id)) << e.Name;
#endif
    }
    EXPECT_GE(read, 20);
}

// Where the engine's order (the index) and our rule part, the pair that changes places is decided
// by what the rule weighs otherwise: a letter with a diacritic, which the engine weighs as its
// base letter first (Lås before Lev), or a hyphen, which it passes over at first (Ordrar~ before
// Ordrar-sub). Among the shared fixtures only the Swedish names of odbcLinkerTestV2007 show it.
TEST(JetCatalogIndex, OurRuleGivesTheIndexOrderSaveForDiacriticsAndHyphens) {
    std::vector<std::string> differing;
    for (const std::string& path : SharedFixtures()) {
        SCOPED_TRACE(path);
        const auto backend = jetreader::MakeDecoderBackend();
        const auto catalog = CatalogOf(*backend, path);
        if (!catalog) continue;
        for (const bool tables : {true, false}) {
            std::vector<const CatalogEntry*> entries;
            for (const auto& e : *catalog) {
                const bool isTable = e.Type == 1 || e.Type == 4 || e.Type == 6;
                if (tables ? isTable : e.Type == 5) entries.push_back(&e);
            }
            const auto engine = Names(entries, true);
            if (engine == Names(entries, false)) continue;
            differing.push_back(std::filesystem::path(path).filename().string() + (tables ? " tables" : " queries"));
            for (std::size_t k = 1; k < engine.size(); ++k) {
                const Text a = Utf8ToText(engine[k - 1]), b = Utf8ToText(engine[k]);
                if (JetNameOrder(a, b) < 0) continue;
                // The first place where the two names differ, or a hyphen before it, decides.
                std::size_t at = 0;
                while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
                const Text decided = a.substr(0, at + 1) + b.substr(0, at + 1);
                const bool explained =
                    std::any_of(decided.begin(), decided.end(), [](char16_t c) { return c > 0x7F || c == u'-'; }) ||
                    a.find(u'-') != Text::npos || b.find(u'-') != Text::npos;
                EXPECT_TRUE(explained) << engine[k - 1] << " before " << engine[k];
            }
        }
    }
    EXPECT_EQ(differing, std::vector<std::string>{"odbcLinkerTestV2007.accdb queries"});
}

// Without the index, or with one that does not hold together, nothing is taken from it: the
// catalog keeps its stored order and the approximation decides.
TEST(JetCatalogIndex, AnIndexThatDoesNotHoldTogetherGivesNoOrder) {
    MORVANE_NEEDS_ACCESS_FIXTURES();
    const std::string path = std::string(MORVANE_ACCESS_FIXTURES) + "/jackcess/queryTestV2000.mdb";
    const auto backend = jetreader::MakeDecoderBackend();
    ASSERT_TRUE(backend->OpenFile(path, {}).has_value());
    const auto sound = [&](std::uint32_t page) { return backend->PageBytes(page); };
    const auto ids = jetdecoder::CatalogIdsInNameOrder(sound, false, 1u << 20);
    ASSERT_TRUE(ids.has_value());
    EXPECT_GT(ids->size(), 10u);

    const struct {
        const char* shows;
        std::function<void(std::string&)> damage;  // done to every index page
    } cases[] = {
        {"an index page of another table", [](std::string& p) { p[4] = static_cast<char>(p[4] + 1); }},
        {"an index page that is no index page", [](std::string& p) { p[0] = 0x01; }},
        {"an entry mask that runs off the page", [](std::string& p) { p[0x1df] = static_cast<char>(0x80); }},
        {"no entries", [](std::string& p) { std::fill(p.begin() + 0x1b, p.begin() + 0x1e0, '\0'); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        const auto damaged = [&](std::uint32_t page) -> std::optional<std::string> {
            auto bytes = backend->PageBytes(page);
            if (bytes && !bytes->empty() && (bytes->front() == 0x03 || bytes->front() == 0x04)) c.damage(*bytes);
            return bytes;
        };
        const auto got = jetdecoder::CatalogIdsInNameOrder(damaged, false, 1u << 20);
        EXPECT_TRUE(!got || got->size() != ids->size());
    }
}

}  // namespace
}  // namespace morvane
