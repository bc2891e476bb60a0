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
        {"an inline comment after white space ends the value, as in other INI readers",
         "[prefixes] ; ours\ntable=tbl, tab  ; the old ones\nquery=qry\t# views too?\n",
         {"tbl", "tab"},
         {"qry"}},
        {"';' or '#' inside a prefix is part of it", "[prefixes]\ntable=t#1,t;2\n", {"t#1", "t;2"}, {}},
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

TEST(ProjectIni, AnUnknownKeyIsAWarningWithItsLine) {
    const ProjectIniResult result = ParseProjectIni("[prefixes]\ntable=tab\n\nView = vw ; later\nquery=q\n");
    ASSERT_TRUE(result.Ok()) << result.Error;
    EXPECT_EQ(result.Settings.TablePrefixes, List{"tab"});
    EXPECT_EQ(result.Settings.QueryPrefixes, List{"q"});
    ASSERT_EQ(result.Warnings.size(), 1u);
    EXPECT_EQ(result.Warnings[0].Line, 4);
    EXPECT_EQ(result.Warnings[0].Text, "unknown key 'view' in [prefixes] is ignored (expected table or query)");
    EXPECT_TRUE(ParseProjectIni("[window]\nview=1\n").Warnings.empty()) << "another section is not ours to judge";
}

TEST(ProjectIni, NewPrefixesKeepTheRestOfTheFile) {
    struct Case {
        const char* what;
        const char* before;
        List tables;
        List queries;
        const char* after;
    };
    const Case cases[] = {
        {"no file yet", "", {"tab"}, {"qry", "vw"}, "[prefixes]\ntable=tab\nquery=qry,vw\n"},
        {"keys rewritten in place, comments and other sections kept",
         "; project settings\n[window]\nwidth=800\n[Prefixes]\n  Table = tbl  ; old\nview=v\n[other]\nx=1\n",
         {"t_"},
         {},
         "; project settings\n[window]\nwidth=800\n[Prefixes]\n  table=t_  ; old\nview=v\n[other]\nx=1\n"},
        {"a missing key goes to the end of its section",
         "[prefixes]\ntable=tbl\n\n[other]\n",
         {"tbl"},
         {"q"},
         "[prefixes]\ntable=tbl\nquery=q\n\n[other]\n"},
        {"a missing section goes to the end, CR LF and a byte-order mark kept",
         "\xEF\xBB\xBF[other]\r\nx=1",
         {"tab"},
         {},
         "\xEF\xBB\xBF[other]\r\nx=1\r\n\r\n[prefixes]\r\ntable=tab\r\n"},
        {"an empty list removes its key", "[prefixes]\ntable=tab\nquery=q\n", {}, {"q"}, "[prefixes]\nquery=q\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string after = WithProjectIniPrefixes(c.before, c.tables, c.queries);
        EXPECT_EQ(after, c.after);
        const ProjectIniResult read = ParseProjectIni(after);
        ASSERT_TRUE(read.Ok()) << read.Error;
        EXPECT_EQ(read.Settings.TablePrefixes, c.tables);
        EXPECT_EQ(read.Settings.QueryPrefixes, c.queries);
    }
}

TEST(ProjectIni, TheFileLiesBesideTheDatabase) {
    EXPECT_EQ(ProjectIniPathFor("db.mdb"), "morvane.ini");
    EXPECT_EQ(ProjectIniPathFor("data/db.mdb"), "data/morvane.ini");
    EXPECT_EQ(ProjectIniPathFor("/db.mdb"), "/morvane.ini");
    EXPECT_EQ(ProjectIniPathFor("../a b/db.mdb"), "../a b/morvane.ini");
}

}  // namespace
}  // namespace morvane
