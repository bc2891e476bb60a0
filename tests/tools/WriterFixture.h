#pragma once

#include "TestFiles.h"

#include <string>
#include <vector>

// The writer's main fixture: every type, Nulls, non-ASCII text and properties (data/roundtrip.json),
// plus tables made here: long values at the boundaries of their three stored forms, a table of
// many small rows, and a table of one row per page that needs a type-1 usage map.
namespace morvane::testkit {

struct LongValueCase {
    const char* key;
    std::u16string alphabet;
    std::size_t chars;
    const char* shows;
};

// Stored sizes: compressible text takes chars + 2 bytes, other text 2 * chars.
inline const std::vector<LongValueCase>& LongValueCases() {
    static const std::vector<LongValueCase> cases = {
        {"inline62", u"abcdefghij", 62, "64 bytes compressed: the largest value kept in the row"},
        {"page63", u"abcdefghij", 63, "65 bytes: the smallest value on a long-value page"},
        {"pageUcs2", u"ЖЗИЙКЛ", 1500, "3000 bytes of UCS-2 on one page"},
        {"page4078", u"0123456789", 4078, "4080 bytes: the largest single-page value"},
        {"chain4079", u"0123456789", 4079, "4081 bytes: the smallest chain of two pieces"},
        {"chainLong", u"The quick brown fox ", 20000, "a chain of five pieces"},
        {"chainUcs2", u"αβγδεζηθ", 9000, "18000 bytes of UCS-2 in a chain"},
    };
    return cases;
}

constexpr int kManyRows = 2000;  // small rows: more than 255 rows means several pages
constexpr int kWideRows = 600;   // one row per page: 600 pages need a type-1 usage map

inline std::string WideValue(int row, int col) {
    return "Ж" + std::to_string(row) + "/" + std::to_string(col) + Pattern(u"ЖЗИЙКЛМН", 240);
}

inline nlohmann::ordered_json FixtureDescription() {
    auto d = ReadJsonFile("roundtrip.json");
    nlohmann::ordered_json lv = {
        {"name", "tblLongValues"},
        {"columns", {{{"name", "strKey"}, {"type", "Text"}, {"size", 20}}, {{"name", "memText"}, {"type", "Memo"}}}}};
    for (const auto& c : LongValueCases()) {
        lv["rows"].push_back({c.key, Pattern(c.alphabet, c.chars)});
    }
    d["tables"].push_back(lv);

    nlohmann::ordered_json many = {
        {"name", "tblManyRows"},
        {"columns", {{{"name", "lngNo"}, {"type", "Long"}}, {{"name", "strNo"}, {"type", "Text"}, {"size", 10}}}}};
    for (int i = 0; i < kManyRows; ++i) {
        many["rows"].push_back({i, "n" + std::to_string(i)});
    }
    d["tables"].push_back(many);

    nlohmann::ordered_json wide = {{"name", "tblWide"}, {"columns", nlohmann::ordered_json::array()}};
    for (int c = 0; c < 7; ++c) {
        wide["columns"].push_back({{"name", "str" + std::to_string(c)}, {"type", "Text"}, {"size", 255}});
    }
    for (int r = 0; r < kWideRows; ++r) {
        nlohmann::ordered_json row = nlohmann::ordered_json::array();
        for (int c = 0; c < 7; ++c) {
            row.push_back(WideValue(r, c));
        }
        wide["rows"].push_back(row);
    }
    d["tables"].push_back(wide);
    return d;
}

// Written once per test program.
inline const std::string& FixturePath() {
    static const std::string path = WriteDatabase(FixtureDescription(), "fixture.mdb");
    return path;
}

}  // namespace morvane::testkit
