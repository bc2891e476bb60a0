// Descriptions the writer refuses, with messages that name the table, column and row.
#include "TestFiles.h"

#include <gtest/gtest.h>

namespace morvane::testkit {
namespace {

// One refused description. The test looks for the message as a part of the exception's text, so
// the writer may add words around it.
struct BadCase {
    const char* shows;
    const char* json;
    const char* message;  // a part of the message
};

// Most rows break a single rule in an otherwise small description, so the message can only come
// from that rule. Rows are counted from 1 in the messages: "abcd" is the second row and is
// reported as row 2. The command test below uses the entry at index 4, the text longer than its
// column; putting an entry before it changes what that test runs.
const BadCase kBadCases[] = {
    {"unknown column type", R"({"tables":[{"name":"tblA","columns":[{"name":"x","type":"Varchar"}]}]})",
     R"(table "tblA", column "x": unknown type "Varchar")"},
    {"duplicate table names, in any letter case",
     R"({"tables":[{"name":"tblA","columns":[{"name":"x","type":"Long"}]},{"name":"TBLA","columns":[{"name":"x","type":"Long"}]}]})",
     R"(table "TBLA": duplicate table name)"},
    {"a query named like a table",
     R"({"tables":[{"name":"tblA","columns":[{"name":"x","type":"Long"}]}],"queries":[{"name":"tbla"}]})",
     R"(query "tbla": duplicate name)"},
    {"duplicate column names",
     R"({"tables":[{"name":"tblA","columns":[{"name":"x","type":"Long"},{"name":"X","type":"Text"}]}]})",
     R"(table "tblA", column "X": duplicate column name)"},
    {"a text longer than its column",
     R"({"tables":[{"name":"tblA","columns":[{"name":"s","type":"Text","size":3}],"rows":[["abc"],["abcd"]]}]})",
     R"(table "tblA", column "s", row 2: the text of 4 characters is longer than the column's size 3)"},
    {"a row with an unknown column",
     R"({"tables":[{"name":"tblA","columns":[{"name":"x","type":"Long"}],"rows":[{"x":1},{"y":2}]}]})",
     R"(table "tblA", row 2: unknown column "y")"},
    {"a row with more values than columns",
     R"({"tables":[{"name":"tblA","columns":[{"name":"x","type":"Long"}],"rows":[[1,2]]}]})",
     R"(table "tblA", row 1: the row has 2 values for 1 columns)"},
    {"a number out of the column's range",
     R"({"tables":[{"name":"tblA","columns":[{"name":"b","type":"Byte"}],"rows":[[256]]}]})",
     R"(table "tblA", column "b", row 1: the number 256 is out of the column's range)"},
    {"a value of the wrong kind",
     R"({"tables":[{"name":"tblA","columns":[{"name":"n","type":"Long"}],"rows":[["7"]]}]})",
     R"(table "tblA", column "n", row 1: expected a whole number)"},
    {"an impossible date",
     R"({"tables":[{"name":"tblA","columns":[{"name":"d","type":"DateTime"}],"rows":[["2023-02-29"]]}]})",
     R"(table "tblA", column "d", row 1: expected a date)"},
    {"currency with more than 4 decimals",
     R"({"tables":[{"name":"tblA","columns":[{"name":"c","type":"Currency"}],"rows":[["1.23456"]]}]})",
     R"(table "tblA", column "c", row 1: expected an amount)"},
    {"a Null Yes/No value", R"({"tables":[{"name":"tblA","columns":[{"name":"b","type":"YesNo"}],"rows":[[null]]}]})",
     R"(table "tblA", column "b", row 1: a Yes/No value cannot be Null)"},
    {"a Text size out of range", R"({"tables":[{"name":"tblA","columns":[{"name":"s","type":"Text","size":256}]}]})",
     R"(table "tblA", column "s": a Text column's size is 1 to 255 characters)"},
    {"a table without columns", R"({"tables":[{"name":"tblA","columns":[]}]})",
     R"(table "tblA": a table needs at least one column)"},
    {"a name reserved for the engine", R"({"tables":[{"name":"MSysThing","columns":[{"name":"x","type":"Long"}]}]})",
     R"(table "MSysThing": names starting with MSys belong to the engine)"},
    {"an unknown query type", R"({"queries":[{"name":"qryA","type":"Merge"}]})",
     R"(query "qryA": unknown query type "Merge")"},
    {"an unknown parameter type", R"({"queries":[{"name":"qryA","parameters":[{"name":"p","type":"Blob"}]}]})",
     R"(query "qryA", parameter "p": unknown type)"},
    {"a property of an unstorable kind",
     R"({"tables":[{"name":"tblA","properties":{"Weight":1.5},"columns":[{"name":"x","type":"Long"}]}]})",
     R"(table "tblA", property "Weight")"},
    {"not JSON", R"({"tables":[)", "the description is not valid JSON"},
};

// Parsing alone must refuse each description; nothing is written here.
TEST(BadDescriptionTest, EachIsRefusedWithAMessageNamingThePlace) {
    for (const auto& c : kBadCases) {
        try {
            (void)jetwriter::ParseDescriptionText(c.json);
            // ADD_FAILURE records the failure and lets the loop go on, so one accepted description
            // does not hide the results of the others.
            ADD_FAILURE() << c.shows << ": accepted";
        } catch (const jetwriter::DescriptionError& e) {
            // The failure text shows both the real message and the expected part, because all
            // cases share this one line.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.shows << "\n  message: " << e.what() << "\n  expected a part: " << c.message;
        }
    }
}

// Each column keeps within the 255 characters allowed, so the description parses; only the row as
// a whole is too big, and that shows when it is laid out. The refusal therefore has to come from
// WriteFile.
TEST(BadDescriptionTest, RowTooLargeForAPageIsRefusedWhenWriting) {
    // The extra pair of braces makes "tables" an array holding one object; the loop below reaches
    // that object as element 0.
    nlohmann::ordered_json d = {{"tables", {{{"name", "tblWide"}, {"columns", nlohmann::ordered_json::array()}}}}};
    nlohmann::ordered_json row = nlohmann::ordered_json::array();
    for (int c = 0; c < 9; ++c) {
        d["tables"][0]["columns"].push_back({{"name", "s" + std::to_string(c)}, {"type", "Text"}, {"size", 255}});
        // Cyrillic letters take two bytes each in UTF-16, so a value of 255 characters takes 510
        // bytes and the nine of them 4590.
        row.push_back(Pattern(u"ЖЗИЙ", 255));
    }
    // Both rows are too large, and the message must name the first.
    d["tables"][0]["rows"] = {row, row};
    const auto path = ScratchDir() / "too-wide.mdb";
    try {
        jetwriter::JetWriter::WriteFile(jetwriter::ParseDescription(d), path);
        ADD_FAILURE() << "a row of 9 x 510 bytes was accepted";
    } catch (const jetwriter::DescriptionError& e) {
        EXPECT_NE(std::string(e.what()).find(R"(table "tblWide", row 1: the row takes)"), std::string::npos)
            << e.what();
    }
    // A failed write must not leave a file at the target path, not even an incomplete one.
    EXPECT_FALSE(std::filesystem::exists(path));
}

// The command: exit status, message on stderr, and no partial or replaced file.
TEST(BadDescriptionTest, CommandFailsAndLeavesNoFileAndKeepsAnOldOne) {
    // A folder of its own keeps the files of other tests out of the search for leftovers at the
    // end.
    const auto dir = ScratchDir() / "command";
    std::filesystem::create_directories(dir);
    const auto bad = dir / "bad.json";
    // The stream is a temporary, destroyed at the end of this statement; the file is therefore
    // flushed and closed before the command reads it.
    std::ofstream(bad) << kBadCases[4].json;
    const auto fresh = dir / "fresh.mdb";
    std::string out;
    // Ends in a space so that each call can append its own target path; quoting keeps paths with
    // spaces in one argument.
    const std::string cmd = std::string(MORVANE_MKDB) + " " + ShellQuote(bad.string()) + " ";
    // Standard error is joined to standard output because the captured output is searched for the
    // message. Status 1 stands for a refused description, apart from the 2 that a wrong call
    // gives.
    EXPECT_EQ(RunCommand(cmd + ShellQuote(fresh.string()) + " 2>&1", out), 1);
    EXPECT_NE(out.find(kBadCases[4].message), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(fresh));

    // The same refusal with a file already at the target: its contents must come through
    // unchanged.
    const auto old = dir / "old.mdb";
    std::ofstream(old) << "previous contents";
    EXPECT_EQ(RunCommand(cmd + ShellQuote(old.string()) + " 2>&1", out), 1);
    EXPECT_EQ(ReadText(old), "previous contents");
    // Looks for temporary files that either of the two failed runs could have left beside its
    // target.
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << "left behind: " << e.path();
    }
    EXPECT_EQ(RunCommand(std::string(MORVANE_MKDB) + " 2>&1", out), 2) << "no arguments gives the usage";
    EXPECT_NE(out.find("usage"), std::string::npos);
}

}  // namespace
}  // namespace morvane::testkit
