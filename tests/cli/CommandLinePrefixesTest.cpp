// A run of morvane-gen in this process: the prefixes of morvane.ini and the options, the
// locked question's answers and the module paths.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <csignal>
#include <sstream>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "cli/CliMessages.h"
#include "cli/Console.h"
#include "cli/TerminalPrompt.h"
#include "CliTestFiles.h"
#include "diagnostics/modDbgTraceIf.h"
#include "diagnostics/modToolDbg.h"
#include "support/FaultyFileSystem.h"
#include "support/MemorySchema.h"
#include "CommandLineRunFixture.h"

namespace morvane {
namespace {

using clirun::CommandLineRunTest;
using clitest::Exists;
using clitest::ReadFile;
using clitest::ScratchDir;
using clitest::WriteFile;
using testkit::Fault;
using testkit::FaultyFileSystem;
using testkit::MemoryDatabase;
using testkit::MemoryEngine;

TEST_F(CommandLineRunTest, AMorvaneIniBesideTheDatabaseAndTheOptionsChooseThePrefixes) {
    db->AddTable(u"tabOrder").AddField(u"lngId");
    db->AddTable(u"MSysObjects").AddField(u"Id");
    db->AddQuery(u"vwSales").AddField(u"x");
    struct Case {
        const char* what;
        const char* ini;  // nullptr: no file
        std::vector<std::string> options;
        std::map<std::string, std::string> tables;  // name: reason ("" when it qualifies)
        std::map<std::string, std::string> queries;
    };
    const Case cases[] = {
        {"the built-in prefixes",
         nullptr,
         {},
         {{"tblCustomer", ""}, {"tabOrder", "prefix"}, {"MSysObjects", "system"}},
         {{"qryCustomers", ""}, {"vwSales", "prefix"}}},
        {"an option",
         nullptr,
         {"--table-prefix", "tab"},
         {{"tblCustomer", "prefix"}, {"tabOrder", ""}, {"MSysObjects", "system"}},
         {{"qryCustomers", ""}, {"vwSales", "prefix"}}},
        {"the file, any letter case",
         "[prefixes]\ntable=tbl,TAB\nquery=VW\n",
         {},
         {{"tblCustomer", ""}, {"tabOrder", ""}, {"MSysObjects", "system"}},
         {{"qryCustomers", "prefix"}, {"vwSales", ""}}},
        {"an option replaces the file's list of its kind only",
         "[prefixes]\ntable=tbl\nquery=vw\n",
         {"--table-prefix=tab"},
         {{"tblCustomer", "prefix"}, {"tabOrder", ""}, {"MSysObjects", "system"}},
         {{"qryCustomers", "prefix"}, {"vwSales", ""}}},
        {"a prefix of one letter",
         nullptr,
         {"--query-prefix", "v", "--query-prefix", "q"},
         {{"tblCustomer", ""}, {"tabOrder", "prefix"}, {"MSysObjects", "system"}},
         {{"qryCustomers", ""}, {"vwSales", ""}}},
        {"--user leaves out the system tables",
         nullptr,
         {"--user"},
         {{"tblCustomer", ""}, {"tabOrder", "prefix"}},
         {{"qryCustomers", ""}, {"vwSales", "prefix"}}},
    };
    const std::string ini = scratch / "morvane.ini";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(ini);
        if (c.ini != nullptr) WriteFile(ini, c.ini);
        std::vector<std::string> args = c.options;
        args.insert(args.begin(), "--schema");
        args.push_back(dbPath);
        ASSERT_EQ(Run(args), cliexit::Written) << err.str();
        const auto report = nlohmann::json::parse(out.str());
        std::map<std::string, std::string> tables;
        for (const auto& t : report["tables"]) {
            EXPECT_EQ(t["qualifies"].get<bool>(), !t.contains("reason")) << t["name"];
            tables[t["name"]] = t.value("reason", "");
        }
        std::map<std::string, std::string> queries;
        for (const auto& q : report["queries"]) queries[q["name"]] = q.value("reason", "");
        EXPECT_EQ(tables, c.tables);
        EXPECT_EQ(queries, c.queries);
    }
}

// The constant names of the table module, in order ("TDEF_Customer", "TDEF_Customer_strName"...).
std::vector<std::string> TableConstants(const std::string& module) {
    std::vector<std::string> names;
    const std::string lead = "Public Const ";
    for (auto at = module.find(lead); at != std::string::npos; at = module.find(lead, at + 1)) {
        const auto start = at + lead.size();
        names.push_back(module.substr(start, module.find(' ', start) - start));
    }
    return names;
}

TEST_F(CommandLineRunTest, ThePrefixesInEffectChooseTheTablesAndTheirStems) {
    // The same stems behind two prefixes: 20 characters are kept whole, 21 are abbreviated, and
    // the names come out the same whatever the prefix's length.
    const Text stem20 = u"CustomerOrderHistory";   // 20 characters
    const Text stem21 = u"CustomerOrderHistoryX";  // 21 characters
    auto builtIn = std::make_shared<MemoryDatabase>();
    builtIn->AddTable(u"tbl" + stem20).AddField(u"lngId");
    builtIn->AddTable(u"tbl" + stem21).AddField(u"lngId");
    auto longer = std::make_shared<MemoryDatabase>();
    longer->AddTable(u"Dat_" + stem20).AddField(u"lngId");
    longer->AddTable(u"dat_" + stem21).AddField(u"lngId");
    longer->AddTable(u"tblOther").AddField(u"lngId");
    longer->AddQuery(u"vwSales").AddField(u"x");

    context.Engine = std::make_shared<MemoryEngine>(builtIn);
    ASSERT_EQ(Run({"-q", dbPath, dir}), cliexit::Written) << err.str();
    const std::vector<std::string> expected = TableConstants(ReadFile(tblPath));
    ASSERT_EQ(expected.size(), 4u);
    EXPECT_EQ(expected[0], "TDEF_" + TextToUtf8(stem20));
    EXPECT_NE(expected[2], "TDEF_" + TextToUtf8(stem21)) << "abbreviated";

    const std::string ini = scratch / "morvane.ini";
    struct Case {
        const char* what;
        const char* ini;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"an option", nullptr, {"--table-prefix", "DAT_"}},
        {"morvane.ini", "[prefixes]\ntable=dat_\nquery=vw\n", {}},
        {"an option over the file", "[prefixes]\ntable=tbl\n", {"--table-prefix=dat_", "--query-prefix", "vw"}},
    };
    context.Engine = std::make_shared<MemoryEngine>(longer);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(ini);
        if (c.ini != nullptr) WriteFile(ini, c.ini);
        std::vector<std::string> args = c.options;
        args.push_back(dbPath);
        args.push_back(dir);
        ASSERT_EQ(Run(args), cliexit::Written) << err.str();
        EXPECT_EQ(TableConstants(ReadFile(tblPath)), expected);
        EXPECT_NE(
            out.str().find("\nmodDbTblDefs.bas: 2 tables, 0 enumerations (1 of 3 tables left out: its name does not"
                           " start with "),
            std::string::npos)
            << out.str();
        EXPECT_EQ(out.str().find("hint: no table"), std::string::npos) << out.str();
    }
    // The file's query prefix stays when only the table prefix is given.
    WriteFile(ini, "[prefixes]\nquery=vw\n");
    ASSERT_EQ(Run({"--table-prefix", "dat_", dbPath, dir}), cliexit::Written) << err.str();
    EXPECT_NE(ReadFile(qryPath).find("\"vwSales\""), std::string::npos);
    EXPECT_NE(out.str().find("\nmodDbQryDefs.bas: 1 query\n"), std::string::npos) << out.str();

    // Two prefixes, the hint names both.
    std::filesystem::remove(ini);
    ASSERT_EQ(Run({"--query-prefix", "q_", "--query-prefix", "qy", dbPath, dir}), cliexit::Written) << err.str();
    EXPECT_NE(out.str().find("\nhint: no query name starts with q_ or qy; "), std::string::npos) << out.str();
}

TEST_F(CommandLineRunTest, AnUnknownKeyInMorvaneIniIsAWarningNamingTheLine) {
    const std::string ini = scratch / "morvane.ini";
    WriteFile(ini, "[prefixes]\ntable=tbl   ; the usual\nqeury=qry\n");
    ASSERT_EQ(Run({dbPath, dir}), cliexit::Written) << err.str();
    EXPECT_EQ(err.str(), "morvane-gen: " + ini +
                             ":3: warning: unknown key 'qeury' in [prefixes] is ignored (expected table or query)\n");
    EXPECT_NE(out.str().find("modDbTblDefs.bas: 1 table,"), std::string::npos) << "the comment is no prefix";
    ASSERT_EQ(Run({"-q", dbPath, dir}), cliexit::Written);
    EXPECT_EQ(err.str(), "") << "-q prints errors only";
}

TEST_F(CommandLineRunTest, AMalformedMorvaneIniIsAUsageErrorNamingTheFileAndLine) {
    const std::string ini = scratch / "morvane.ini";
    WriteFile(ini, "[prefixes]\ntable=tbl,,tab\n");
    for (const std::vector<std::string>& args : {std::vector<std::string>{dbPath, dir},
                                                 {"--check", dbPath, dir},
                                                 {"--schema", dbPath},
                                                 {"--table-prefix", "tab", "--query-prefix", "qry", dbPath, dir}}) {
        SCOPED_TRACE(args[0]);
        EXPECT_EQ(Run(args), cliexit::Usage);
        EXPECT_EQ(err.str(), "morvane-gen: " + ini + ":2: an empty prefix in the list of 'table'\n");
        EXPECT_EQ(out.str(), "");
    }
    EXPECT_FALSE(Exists(tblPath));
    EXPECT_TRUE(engine->OpenedPaths.empty()) << "the database is not opened";
}

TEST(TerminalPromptAnswers, TypedLinesAndTheirAnswers) {
    struct Case {
        const char* typed;
        int answer;
    };
    const Case cases[] = {
        {"", kVbAbort},  {"  ", kVbAbort},  {"a", kVbAbort},     {"A", kVbAbort},  {"abort", kVbAbort},
        {"r", kVbRetry}, {" R ", kVbRetry}, {"Retry", kVbRetry}, {"i", kVbIgnore}, {"IGNORE", kVbIgnore},
        {"x", 0},        {"ra", 0},         {"yes", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(TerminalPrompt::AnswerOfLine(c.typed), c.answer) << '"' << c.typed << '"';
}

TEST(TerminalPromptAnswers, EndOfInputIsAbort) {
    std::ostringstream out;
    std::ostringstream err;
    Console console(out, err, true);
    int answers[2];
    ASSERT_EQ(clitest::MakePipe(answers), 0);
    ::close(answers[1]);
    TerminalPrompt prompt(console, true, answers[0]);
    EXPECT_EQ(prompt.AbortRetryIgnore(u"File x is locked!", u"Morvane"), kVbAbort);
    ::close(answers[0]);
    EXPECT_EQ(err.str(), "File x is locked! [A]bort, [R]etry, [I]gnore? \n");
}

TEST(ModulePathJoin, ModulePathsAreJoinedWithOneSeparatorOfTheSystem) {
    struct Case {
        const char* directory;
        const char* path;
    };
#ifdef _WIN32
    const Case cases[] = {{"out", "out\\m.bas"},    {"out\\", "out\\m.bas"},    {"out/", "out\\m.bas"},
                          {"out\\/", "out\\m.bas"}, {"C:\\", "C:\\m.bas"},      {"\\", "\\m.bas"},
                          {"", ".\\m.bas"},         {"a b\\c", "a b\\c\\m.bas"}};
#else
    const Case cases[] = {{"out", "out/m.bas"}, {"out/", "out/m.bas"}, {"out//", "out/m.bas"},
                          {"/", "/m.bas"},      {"", "./m.bas"},       {"a b/c", "a b/c/m.bas"}};
#endif
    for (const Case& c : cases) EXPECT_EQ(ModulePath(c.directory, "m.bas"), c.path) << c.directory;
}

}  // namespace
}  // namespace morvane
