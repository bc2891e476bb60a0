#include "generator/ProjectIni.h"

#include <gtest/gtest.h>

#include <utility>

#include <string>
#include <vector>

namespace morvane {
namespace {

using List = std::vector<std::string>;

TEST(ProjectIni, ReadsThePrefixLists) {
    struct Case {
        const char* what;
        const char* text;
        List tables;
        List queries;
    };
    const Case cases[] = {
        {"an empty file says nothing", "", {}, {}},
        {"both lists, items trimmed", "[prefixes]\ntable = tbl, tab\nquery=qry\n", {"tbl", "tab"}, {"qry"}},
        {"names and keys in any letter case, CR LF, a byte-order mark, comments",
         "\xEF\xBB\xBF; the project's prefixes\r\n[Prefixes]\r\n# tables\r\nTABLE=t_\r\n",
         {"t_"},
         {}},
        {"a prefix keeps its letter case and inner characters",
         "[prefixes]\nquery=vw Sales,QRY\n",
         {},
         {"vw Sales", "QRY"}},
        {"the last line without a line end", "[prefixes]\nquery=q", {}, {"q"}},
        {"nothing after '=' is the empty prefix: every user object", "[prefixes]\ntable=\nquery = \n", {""}, {""}},
        {"another section is left to its reader",
         "[window]\nwidth=800\nanything\n[prefixes]\ntable=tab\n",
         {"tab"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProjectIniResult result = ParseProjectIni(c.text);
        ASSERT_TRUE(result.Ok()) << result.ErrorLine << ": " << result.Error;
        EXPECT_EQ(result.Settings.TablePrefixes, c.tables);
        EXPECT_EQ(result.Settings.QueryPrefixes, c.queries);
    }
}

TEST(ProjectIni, AMalformedLineIsNamedWithItsNumber) {
    struct Case {
        const char* text;
        int line;
        const char* errorHolds;
    };
    const Case cases[] = {
        {"table=tbl\n", 1, "before any [section]"},
        {"[prefixes]\n\ntable tbl\n", 3, "expected KEY=VALUE"},
        {"[prefixes\n", 1, "must end with ']'"},
        {"[ ]\n", 1, "no name"},
        {"[prefixes]\n=tbl\n", 2, "no key"},
        {"[prefixes]\nview=vw\n", 2, "unknown key 'view'"},
        {"[prefixes]\ntable=tbl,,tab\n", 2, "an empty prefix"},
        {"[prefixes]\ntable=tbl,\n", 2, "an empty prefix"},
        {"[prefixes]\ntable=tbl\nTable=tab\n", 3, "given twice"},
        {"[window]\nx\n[prefixes]\nquery\n", 4, "expected KEY=VALUE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ProjectIniResult result = ParseProjectIni(c.text);
        EXPECT_FALSE(result.Ok());
        EXPECT_EQ(result.ErrorLine, c.line);
        EXPECT_NE(result.Error.find(c.errorHolds), std::string::npos) << result.Error;
    }
}

// A password never belongs in the file, in any section and any letter case, and the message
// names the key and the line but never the value.
TEST(ProjectIni, APasswordKeyIsRefusedWithoutShowingItsValue) {
    const std::pair<const char*, int> cases[] = {
        {"[prefixes]\npassword=Zq7-ini-secret\n", 2},
        {"[prefixes]\ntable=tbl\n PWD = Zq7-ini-secret\n", 3},
        {"[database]\nPassword=Zq7-ini-secret\n", 2},  // another reader's section too
        {"pwd=Zq7-ini-secret\n", 1},                   // before any section
    };
    for (const auto& [text, line] : cases) {
        SCOPED_TRACE(text);
        const ProjectIniResult result = ParseProjectIni(text);
        EXPECT_FALSE(result.Ok());
        EXPECT_EQ(result.ErrorLine, line);
        EXPECT_NE(result.Error.find("never holds a password"), std::string::npos) << result.Error;
        EXPECT_EQ(result.Error.find("Zq7"), std::string::npos) << result.Error;
    }
    EXPECT_TRUE(ParseProjectIni("[prefixes]\ntable=pwd\n").Ok()) << "a prefix may be named so";
}

TEST(ProjectIni, TheFileLiesBesideTheDatabase) {
    EXPECT_EQ(ProjectIniPathFor("db.mdb"), "morvane.ini");
    EXPECT_EQ(ProjectIniPathFor("data/db.mdb"), "data/morvane.ini");
    EXPECT_EQ(ProjectIniPathFor("/db.mdb"), "/morvane.ini");
    EXPECT_EQ(ProjectIniPathFor("../a b/db.mdb"), "../a b/morvane.ini");
}

}  // namespace
}  // namespace morvane
