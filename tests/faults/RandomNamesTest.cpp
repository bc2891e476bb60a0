// Names come from the database, which is outside input. Whatever they hold (quotes, brackets,
// line ends, control characters, any Unicode class, 1 to 300 units, query fields up to 4,000), the generated modules
// must stay inside the accepted subset of Visual Basic, hold one constant per item and keep
// every name's text in its literal.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GeneratorRig.h"
#include "VbSubsetChecker.h"
#include "support/TempDir.h"

namespace morvane::faults {
namespace {

// Units drawn by class, so that every run meets all the awkward ones.
class NameMaker {
public:
    explicit NameMaker(std::uint32_t seed) : mRandom(seed) {}

    Text Name(std::size_t minLength = 1, std::size_t maxLength = 300) {
        const std::size_t length = Between(minLength, maxLength);
        Text name;
        while (name.size() < length) AddUnit(name, length - name.size());
        return name;
    }

    std::size_t Between(std::size_t lo, std::size_t hi) {
        return std::uniform_int_distribution<std::size_t>(lo, hi)(mRandom);
    }
    bool OneIn(int n) { return Between(1, static_cast<std::size_t>(n)) == 1; }

private:
    void AddUnit(Text& name, std::size_t room) {
        static constexpr char16_t kAwkward[] = u"\"'[]() _-.:;,!#$%&*+/<=>?@\\^`{|}~";
        static constexpr char16_t kControls[] = {0x00, 0x01, 0x07, 0x09, 0x0A, 0x0B,
                                                 0x0C, 0x0D, 0x1A, 0x1B, 0x1F, 0x7F};
        static constexpr char16_t kSpecial[] = {0x0085, 0x00A0, 0x00AD, 0x2028, 0x2029, 0x200B, 0x200E, 0x202E,
                                                0xFEFF, 0xFFFD, 0xFFFE, 0xFFFF, 0x3000, 0x0300, 0x0301, 0x20AC};
        switch (Between(0, 11)) {
        case 0:
        case 1:
        case 2:
            name += static_cast<char16_t>(
                u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"[Between(0, 61)]);
            break;
        case 3: name += kAwkward[Between(0, std::size(kAwkward) - 2)]; break;
        case 4: name += kControls[Between(0, std::size(kControls) - 1)]; break;
        case 5: name += static_cast<char16_t>(Between(0x80, 0xFF)); break;  // C1 and Latin-1
        case 6: name += kSpecial[Between(0, std::size(kSpecial) - 1)]; break;
        case 7: name += static_cast<char16_t>(Between(0x0370, 0x052F)); break;  // Greek, Cyrillic
        case 8: name += static_cast<char16_t>(Between(0x4E00, 0x9FFF)); break;  // CJK
        case 9:
            if (room >= 2) {  // a pair outside the Basic Multilingual Plane
                const auto cp = static_cast<char32_t>(Between(0x10000, 0x10FFFF)) - 0x10000;
                name += static_cast<char16_t>(0xD800 + (cp >> 10));
                name += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
            } else {
                name += u'x';
            }
            break;
        case 10: name += static_cast<char16_t>(Between(0xD800, 0xDFFF)); break;  // a lone surrogate
        default: name += static_cast<char16_t>(Between(0x20, 0xFFFF)); break;    // anything
        }
    }

    std::mt19937 mRandom;
};

// The bytes a name's literal must hold: the module's code page, control characters as "_".
std::string LiteralOf(const Text& name) {
    std::string bytes = TextToAnsi(name);
    for (auto& c : bytes) {
        if (static_cast<unsigned char>(c) < 0x20) c = '_';
    }
    return bytes;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Expected {
    std::vector<std::string> TableLiterals;
    std::vector<std::string> QueryLiterals;
    std::size_t EnumMembersAtMost = 0;
    std::size_t TypeTables = 0;
};

// A database of random names: qualifying tables (some of them type tables with random
// records), tables that do not qualify, qualifying queries with random fields and parameters.
Expected FillDatabase(NameMaker& names, testkit::MemoryDatabase& db) {
    Expected expected;
    const auto tables = names.Between(3, 12);
    for (std::size_t t = 0; t < tables; ++t) {
        const bool qualifies = !names.OneIn(4);
        const Text tableName = qualifies ? u"tbl" + names.Name(1, 297) : u"x" + names.Name(1, 299);
        auto& table = db.AddTable(tableName);
        const bool typeTable = qualifies && names.OneIn(2);
        if (typeTable) {
            table.Description(u"TypeTable " + names.Name(0, 20));
            table.AddField(u"lngId");
            table.AddField(u"strType");
        }
        const auto fields = names.Between(0, 8);
        for (std::size_t f = 0; f < fields; ++f) table.AddField(names.Name());
        if (typeTable) {
            const auto records = names.Between(0, 10);
            for (std::size_t r = 0; r < records; ++r) {
                Variant id = static_cast<std::int64_t>(names.Between(0, 4000000000u)) - 2000000000;
                if (names.OneIn(4)) id = names.Name(1, 12);  // an id that is no number
                if (names.OneIn(8)) id = Variant();
                Variant name = names.OneIn(8) ? Variant() : Variant(names.Name());
                table.AddRecord({std::move(id), std::move(name)});
            }
            expected.EnumMembersAtMost += records;
            ++expected.TypeTables;
        }
        if (!qualifies) continue;
        expected.TableLiterals.push_back(LiteralOf(tableName));
        if (typeTable) {
            expected.TableLiterals.push_back("lngId");
            expected.TableLiterals.push_back("strType");
        }
        for (std::size_t f = 0; f < fields; ++f) {
            expected.TableLiterals.push_back(LiteralOf(table.FieldAt(f + (typeTable ? 2 : 0)).StoredName()));
        }
    }
    const auto queries = names.Between(1, 8);
    for (std::size_t q = 0; q < queries; ++q) {
        const Text queryName = u"qry" + names.Name(1, 297);
        auto& query = db.AddQuery(queryName);
        expected.QueryLiterals.push_back(LiteralOf(queryName));
        const auto fields = names.Between(0, 8);
        for (std::size_t f = 0; f < fields; ++f) {
            // Now and then an alias too long for one source line.
            const Text name = names.OneIn(6) ? names.Name(900, 4000) : names.Name();
            query.AddField(name);
            expected.QueryLiterals.push_back(LiteralOf(name));
        }
        const auto params = names.Between(0, 3);
        for (std::size_t p = 0; p < params; ++p) {
            const Text name = names.Name();
            query.AddParameter(name);
            // A parameter's value is its name without brackets, dots as "_".
            Text cleaned;
            for (const char16_t u : name) {
                if (u == u'[' || u == u']') continue;
                cleaned.push_back(u == u'.' ? u'_' : u);
            }
            expected.QueryLiterals.push_back(LiteralOf(cleaned));
        }
    }
    return expected;
}

// What one side holds and the other does not, escaped, for a short failure message.
std::string Difference(std::vector<std::string> got, std::vector<std::string> want) {
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    std::vector<std::string> missing, extra;
    std::set_difference(want.begin(), want.end(), got.begin(), got.end(), std::back_inserter(missing));
    std::set_difference(got.begin(), got.end(), want.begin(), want.end(), std::back_inserter(extra));
    if (missing.empty() && extra.empty()) return {};
    auto escaped = [](const std::string& s) {
        std::string out;
        for (unsigned char c : s) {
            if (c >= 0x20 && c < 0x7F) {
                out += static_cast<char>(c);
            } else {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\x%02X", c);
                out += buf;
            }
        }
        return out;
    };
    std::string out = std::to_string(missing.size()) + " missing, " + std::to_string(extra.size()) + " unexpected";
    if (!missing.empty()) out += "\n  first missing:    " + escaped(missing.front());
    if (!extra.empty()) out += "\n  first unexpected: " + escaped(extra.front());
    return out;
}

std::vector<std::string> LiteralsOf(const VbCheckResult& module) {
    std::vector<std::string> out;
    for (const auto& c : module.Constants) out.push_back(c.Value);
    return out;
}

TEST(RandomNames, GiveValidModulesHoldingEveryName) {
    constexpr int kDatabases = 60;
    for (int seed = 1; seed <= kDatabases; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        testkit::TempDir dir;
        GeneratorRig rig(dir.Native());
        NameMaker names(static_cast<std::uint32_t>(seed));
        const auto expected = FillDatabase(names, *rig.db);
        testkit::ScopedRecordingDebug debug;
        {
            auto generator = rig.Make();
            ASSERT_NE(generator, nullptr);
            generator->Run();
            EXPECT_EQ(generator->LastRunError(), 0);
        }
        const std::string tblText = ReadAll(dir.NativePath("modDbTblDefs.bas"));
        const auto tbl = CheckVbModule(tblText);
        const auto qry = CheckVbModule(ReadAll(dir.NativePath("modDbQryDefs.bas")));
        EXPECT_TRUE(tbl.Ok()) << tbl.Describe(3);
        EXPECT_TRUE(qry.Ok()) << qry.Describe(3);
        EXPECT_EQ(tbl.ModuleName, "modDbTblDefs");
        EXPECT_EQ(qry.ModuleName, "modDbQryDefs");
        // One constant per qualifying table, field, query and parameter, each holding its name.
        EXPECT_EQ(Difference(LiteralsOf(tbl), expected.TableLiterals), "");
        EXPECT_EQ(Difference(LiteralsOf(qry), expected.QueryLiterals), "");
        // Every type table has its Enum, or a comment in its place when no record gives a member.
        std::size_t placeholders = 0;
        for (std::size_t at = tblText.find("\r\n' gt_"); at != std::string::npos;
             at = tblText.find("\r\n' gt_", at + 1)) {
            ++placeholders;
        }
        EXPECT_EQ(tbl.Enums.size() + placeholders, expected.TypeTables);
        std::size_t members = 0;
        for (const auto& e : tbl.Enums) members += e.Members.size();
        EXPECT_LE(members, expected.EnumMembersAtMost);
        EXPECT_TRUE(qry.Enums.empty());
        if (::testing::Test::HasFailure()) break;  // one failing database tells enough
    }
}

}  // namespace
}  // namespace morvane::faults
