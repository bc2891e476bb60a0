#include "cli/CliOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morvane {
namespace {

struct GoodCase {
    const char* what;
    std::vector<std::string> args;
    CliMode mode;
    CliVerbosity verbosity;
    const char* database;
    const char* directory;
};

TEST(CliOptions, AcceptedCommandLines) {
    const GoodCase cases[] = {
        {"database only: the current directory", {"db.mdb"}, CliMode::Generate, CliVerbosity::Normal, "db.mdb", ""},
        {"database and directory", {"db.mdb", "out"}, CliMode::Generate, CliVerbosity::Normal, "db.mdb", "out"},
        {"options may follow the names",
         {"db.mdb", "out", "--check"},
         CliMode::Check,
         CliVerbosity::Normal,
         "db.mdb",
         "out"},
        {"long quiet", {"--quiet", "db.mdb"}, CliMode::Generate, CliVerbosity::Quiet, "db.mdb", ""},
        {"short verbose", {"-v", "db.mdb"}, CliMode::Generate, CliVerbosity::Verbose, "db.mdb", ""},
        {"schema", {"--schema", "db.mdb"}, CliMode::Schema, CliVerbosity::Normal, "db.mdb", ""},
        {"-- lets a name start with a dash",
         {"--", "-odd.mdb", "-dir"},
         CliMode::Generate,
         CliVerbosity::Normal,
         "-odd.mdb",
         "-dir"},
        {"a lone dash is a name", {"-"}, CliMode::Generate, CliVerbosity::Normal, "-", ""},
        {"help wins over everything else",
         {"--check", "--schema", "--help"},
         CliMode::Help,
         CliVerbosity::Normal,
         "",
         ""},
        {"-h is help", {"-h"}, CliMode::Help, CliVerbosity::Normal, "", ""},
#ifdef _WIN32
        {"/? is help on Windows", {"db.mdb", "/?"}, CliMode::Help, CliVerbosity::Normal, "", ""},
        {"after -- /? is a name", {"--", "/?"}, CliMode::Generate, CliVerbosity::Normal, "/?", ""},
#else
        {"/? is a path elsewhere", {"/?"}, CliMode::Generate, CliVerbosity::Normal, "/?", ""},
#endif
        {"version needs no database", {"--version"}, CliMode::Version, CliVerbosity::Normal, "", ""},
    };
    for (const GoodCase& c : cases) {
        SCOPED_TRACE(c.what);
        const CliParseResult result = ParseCliOptions(c.args);
        ASSERT_TRUE(result.Options.has_value()) << result.Error;
        EXPECT_EQ(result.Options->Mode, c.mode);
        EXPECT_EQ(result.Options->Verbosity, c.verbosity);
        EXPECT_EQ(result.Options->Database, c.database);
        EXPECT_EQ(result.Options->Directory, c.directory);
    }
}

struct BadCase {
    const char* what;
    std::vector<std::string> args;
    const char* errorHolds;
};

TEST(CliOptions, UsageErrorsSayWhatIsWrong) {
    const BadCase cases[] = {
        {"nothing", {}, "no DATABASE"},
        {"options only", {"--check"}, "no DATABASE"},
        {"three names", {"a", "b", "c"}, "too many arguments"},
        {"unknown long option", {"--force", "db"}, "unknown option '--force'"},
        {"unknown short option in a group", {"-qx", "db"}, "unknown option '-x'"},
        {"check with schema", {"--check", "--schema", "db"}, "--check and --schema"},
        {"quiet with verbose", {"-q", "-v", "db"}, "--quiet and --verbose"},
        {"quiet with verbose, grouped", {"-qv", "db"}, "--quiet and --verbose"},
        {"schema writes nothing, so no directory", {"--schema", "db", "out"}, "--schema takes no DIRECTORY"},
        {"empty database path", {""}, "DATABASE path is empty"},
        {"empty directory path", {"db", ""}, "DIRECTORY path is empty"},
        {"an option spelled with an equals sign", {"--check=yes", "db"}, "unknown option"},
        {"a prefix option at the end", {"db", "--table-prefix"}, "'--table-prefix' needs a value"},
        {"--user without --schema", {"--user", "db"}, "--user is for --schema"},
        {"there is no choice of reader", {"--reader=own", "db"}, "unknown option '--reader'"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        const CliParseResult result = ParseCliOptions(c.args);
        EXPECT_FALSE(result.Options.has_value());
        EXPECT_NE(result.Error.find(c.errorHolds), std::string::npos) << result.Error;
    }
}

TEST(CliOptions, PrefixesAndUserOptions) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::string> tables;
        std::vector<std::string> queries;
        bool user;
    };
    const Case cases[] = {
        {"none: the file's or the built-in ones", {"db"}, {}, {}, false},
        {"repeated, in order, both spellings",
         {"--table-prefix", "tbl", "db", "--table-prefix=t_", "--query-prefix", "vw"},
         {"tbl", "t_"},
         {"vw"},
         false},
        {"a value that looks like an option is the value", {"--table-prefix", "-x", "db"}, {"-x"}, {}, false},
        {"one character is a prefix", {"--query-prefix=q", "db"}, {}, {"q"}, false},
        {"the empty prefix, both spellings: every user object",
         {"--table-prefix", "", "--query-prefix=", "db"},
         {""},
         {""},
         false},
        {"--user with --schema", {"--schema", "--user", "db"}, {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CliParseResult result = ParseCliOptions(c.args);
        ASSERT_TRUE(result.Options.has_value()) << result.Error;
        EXPECT_EQ(result.Options->Database, "db");
        EXPECT_EQ(result.Options->TablePrefixes, c.tables);
        EXPECT_EQ(result.Options->QueryPrefixes, c.queries);
        EXPECT_EQ(result.Options->UserObjectsOnly, c.user);
    }
}

TEST(CliOptions, HelpNamesEveryOptionAndExitStatus) {
    const std::string help = CliUsageText();
    for (const char* word : {"--check", "--schema", "--user", "--table-prefix P", "--query-prefix P", "--quiet",
                             "--verbose", "--help", "--version", "DATABASE [DIRECTORY]", "[A]bort, [R]etry, [I]gnore?",
                             "morvane.ini", "up to 20 characters", "21 or more", "  5 ", "129", "130", "143"}) {
        EXPECT_NE(help.find(word), std::string::npos) << word;
    }
    EXPECT_EQ(help.find("--reader"), std::string::npos) << "--reader is for developers, not shown";
    // Where the log lies and where the trace lines go besides, in the words of the system.
#ifdef _WIN32
    const char* where[] = {"%LOCALAPPDATA%\\Morvane\\morvane-gen.txt", "debug output"};
#else
    const char* where[] = {"$XDG_STATE_HOME/morvane/morvane-gen.txt", "~/.local/state/morvane/morvane-gen.txt",
                           "SYSLOG_IDENTIFIER=morvane-gen"};
#endif
    for (const char* word : where) EXPECT_NE(help.find(word), std::string::npos) << word;
}

}  // namespace
}  // namespace morvane
