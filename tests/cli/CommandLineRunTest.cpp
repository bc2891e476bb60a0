// The run of morvane-gen in this process, on the in-memory schema source and the real file
// system, where a module can be made locked (error 70) or unwritable on purpose.

#include "cli/CommandLineRun.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <sstream>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "cli/Console.h"
#include "cli/TerminalPrompt.h"
#include "CliTestFiles.h"
#include "diagnostics/modDbgTraceIf.h"
#include "diagnostics/modToolDbg.h"
#include "support/FaultyFileSystem.h"
#include "support/MemorySchema.h"

namespace morvane {
namespace {

using clitest::Exists;
using clitest::ReadFile;
using clitest::ScratchDir;
using clitest::WriteFile;
using testkit::Fault;
using testkit::FaultyFileSystem;
using testkit::MemoryDatabase;
using testkit::MemoryEngine;

class FixedClock final : public IClock {
public:
    Text DateText() override { return u"12/22/26"; }
    Text TimeText() override { return Text(u"10:00:") + (mTicks++ % 2 == 0 ? u"00" : u"30"); }

private:
    int mTicks = 0;
};

class CommandLineRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitLogs();
        // The working trace sink, so that error trace lines reach the listener.
        try {
            DbgInit(nullptr, u"cli_tests", false, false);
            mTracing = true;
        } catch (...) {
            mTracing = false;
        }
        auto& customer = db->AddTable(u"tblCustomer");
        customer.AddField(u"lngCustomerId");
        customer.AddField(u"strName");
        db->AddQuery(u"qryCustomers").AddField(u"strName");
        WriteFile(dbPath, "stands for the database; the in-memory engine opens any path");
        faults = std::make_shared<FaultyFileSystem>(RealFileSystem());
        context.Engine = engine;
        context.Files = faults;
        context.Clock = std::make_shared<FixedClock>();
        context.Con = &console;
        context.Interrupted = &interrupted;
    }
    void TearDown() override { DbgReset(); }

    int Run(std::vector<std::string> args) {
        out.str({});
        err.str({});
        return RunMorvaneGen(args, context);
    }

    ScratchDir scratch;
    std::string dbPath = scratch / "db.mdb";
    std::string dir = scratch.Path();
    std::string tblPath = scratch / "modDbTblDefs.bas";
    std::string qryPath = scratch / "modDbQryDefs.bas";
    std::shared_ptr<MemoryDatabase> db = std::make_shared<MemoryDatabase>();
    std::shared_ptr<MemoryEngine> engine = std::make_shared<MemoryEngine>(db);
    std::shared_ptr<FaultyFileSystem> faults;
    std::ostringstream out;
    std::ostringstream err;
    Console console{out, err, false};
    std::atomic<int> interrupted{0};
    CliContext context;
    bool mTracing = false;
};

TEST_F(CommandLineRunTest, WritesBothModulesAndNamesTheBackups) {
    ASSERT_EQ(Run({dbPath, dir}), cliexit::Written) << err.str();
    EXPECT_NE(ReadFile(tblPath).find("Public Const TDEF_Customer_strName"), std::string::npos);
    EXPECT_NE(ReadFile(qryPath).find("Public Const QDEF_Customers_strName"), std::string::npos);
    EXPECT_EQ(out.str(), "Wrote " + tblPath + "\nWrote " + qryPath +
                             "\nmodDbTblDefs.bas: 1 table, 0 enumerations\nmodDbQryDefs.bas: 1 query\n");

    ASSERT_EQ(Run({dbPath, dir}), cliexit::Written) << err.str();
    EXPECT_TRUE(Exists(tblPath + "bak0"));
    EXPECT_NE(out.str().find("Saved " + tblPath + " as " + tblPath + "bak0\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("Saved " + qryPath + " as " + qryPath + "bak0\n"), std::string::npos) << out.str();
}

TEST_F(CommandLineRunTest, QuietSaysNothingVerboseListsTheTextAsTheWindowDoes) {
    ASSERT_EQ(Run({"-q", dbPath, dir}), cliexit::Written);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "");

    ASSERT_EQ(Run({"-v", dbPath, dir}), cliexit::Written);
    const std::string listed = out.str();
    EXPECT_NE(listed.find("Delete file " + tblPath + "\n"), std::string::npos) << listed;
    EXPECT_NE(listed.find("Attribute VB_Name = \"modDbTblDefs\"\n"), std::string::npos);
    EXPECT_NE(listed.find("Public Const TDEF_Customer_lngCustomerId"), std::string::npos);
    EXPECT_EQ(listed.find('\r'), std::string::npos) << "CR LF pairs split the lines";
}

TEST_F(CommandLineRunTest, ALockedModuleWithoutATerminalIsAbortedWithStatus4) {
    WriteFile(qryPath, "the old query module");
    faults->Move = {Fault::Always(errc::PermissionDenied), u"modDbQryDefs.bas"};

    EXPECT_EQ(Run({dbPath, dir}), cliexit::ModuleNotWritten);
    EXPECT_EQ(err.str(), "morvane-gen: " + qryPath +
                             ": the file is locked (error 70); aborted, as there is no terminal to ask for Retry\n")
        << "one message, no trace line without -v";
    EXPECT_EQ(ReadFile(qryPath), "the old query module");
    EXPECT_NE(ReadFile(tblPath).find("TDEF_Customer"), std::string::npos) << "the table module is complete";
    EXPECT_EQ(out.str().find("Wrote"), std::string::npos);
    if (mTracing) {
        EXPECT_EQ(Run({"-v", dbPath, dir}), cliexit::ModuleNotWritten);
        EXPECT_NE(err.str().find("CDbMorvane.Run"), std::string::npos) << "-v shows the error trace line";
    }
}

TEST_F(CommandLineRunTest, ALockedModuleOnATerminalIsRetriedAsAnswered) {
    WriteFile(qryPath, "the old query module");
    faults->Move = {Fault::Always(errc::PermissionDenied).For(1), u"modDbQryDefs.bas"};
    int answers[2];
    ASSERT_EQ(::pipe(answers), 0);
    const std::string typed = "what?\nr\n";  // not an answer: asked again
    ASSERT_EQ(::write(answers[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    ::close(answers[1]);
    context.Interactive = true;
    context.PromptInput = answers[0];

    EXPECT_EQ(Run({dbPath, dir}), cliexit::Written) << err.str();
    ::close(answers[0]);
    const std::string question = "File " + qryPath + " is locked! [A]bort, [R]etry, [I]gnore? ";
    const std::string shown = err.str();
    const auto first = shown.find(question);
    ASSERT_NE(first, std::string::npos) << shown;
    EXPECT_NE(shown.find(question, first + 1), std::string::npos) << "asked again after a wrong answer";
    EXPECT_EQ(ReadFile(qryPath + "bak0"), "the old query module");
    EXPECT_NE(ReadFile(qryPath).find("QDEF_Customers"), std::string::npos);
}

TEST_F(CommandLineRunTest, AWriteFailureNamesTheFileAndTheCause) {
    faults->Open = {Fault::Always(errc::DiskFull), u"modDbTblDefs.bas"};
    EXPECT_EQ(Run({dbPath, dir}), cliexit::ModuleNotWritten);
    EXPECT_EQ(err.str(), "morvane-gen: " + tblPath + ": cannot create it: Disk full (error 61)\n");
}

TEST_F(CommandLineRunTest, CtrlCEndsTheRunWithStatus130AndKeepsThePartlyWrittenModules) {
    for (int i = 0; i < 20; ++i) db->AddTable(u"tblMore" + NumberText(i)).AddField(u"x");
    interrupted = SIGINT;  // as if Ctrl-C came before the first cancel question
    EXPECT_EQ(Run({dbPath, dir}), cliexit::Cancelled);
    EXPECT_NE(err.str().find("cancelled"), std::string::npos);
    const std::string tables = ReadFile(tblPath);
    EXPECT_NE(tables.find("TDEF_Customer"), std::string::npos) << "the first table's block is written";
    EXPECT_EQ(tables.find("TDEF_More1 "), std::string::npos) << "the walk stopped after it";
    EXPECT_TRUE(Exists(qryPath)) << "the query module is still begun";
}

TEST_F(CommandLineRunTest, DatabaseThatCannotBeOpenedGivesStatus3WithTheCause) {
    engine->FailOpen = Fault::Record(ErrRecord{errc::NotValidPassword, u"DAO.Workspace", u"Not a valid password."});
    EXPECT_EQ(Run({dbPath, dir}), cliexit::DatabaseNotOpened);
    EXPECT_EQ(err.str(), "morvane-gen: " + dbPath + ": Not a valid password. (error 3031)\n");
    EXPECT_FALSE(Exists(tblPath));

    engine->FailOpen = {};
    engine->GiveEmpty = true;
    EXPECT_EQ(Run({"--schema", dbPath}), cliexit::DatabaseNotOpened);
    EXPECT_NE(err.str().find("the reader gave no database"), std::string::npos) << err.str();
}

TEST_F(CommandLineRunTest, PathsThatAreNoFileAreRefusedBeforeOpening) {
    struct Case {
        std::string path;
        const char* cause;
    };
    const Case cases[] = {{scratch / "absent.mdb", "no such file"}, {dir, "is a directory"}, {"/dev/null", "not a regular file"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Run({c.path, dir}), cliexit::DatabaseNotOpened);
        EXPECT_NE(err.str().find(c.cause), std::string::npos) << err.str();
    }
    EXPECT_TRUE(engine->OpenedPaths.empty());
}

TEST_F(CommandLineRunTest, CheckComparesWithoutWritingAndNamesTheChangedConstant) {
    ASSERT_EQ(Run({dbPath, dir}), cliexit::Written);
    const std::string before = ReadFile(tblPath);
    faults->Calls.clear();

    EXPECT_EQ(Run({"--check", dbPath, dir}), cliexit::Written) << out.str() << err.str();
    EXPECT_NE(out.str().find(tblPath + " is up to date"), std::string::npos);

    db->TableAt(0).AddField(u"dtmCreated");
    EXPECT_EQ(Run({"--check", dbPath, dir}), cliexit::Differences);
    const std::string diff = out.str();
    EXPECT_NE(diff.find("--- " + tblPath + "\n+++ " + tblPath + " (generated)\n"), std::string::npos) << diff;
    EXPECT_NE(diff.find("\n+Public Const TDEF_Customer_dtmCreated"), std::string::npos) << diff;
    EXPECT_NE(diff.find(qryPath + " is up to date"), std::string::npos) << diff;
    EXPECT_NE(err.str().find("1 of 2 modules"), std::string::npos);

    EXPECT_EQ(ReadFile(tblPath), before) << "--check writes nothing";
    EXPECT_FALSE(Exists(tblPath + "bak0"));
    // Nothing was made beside them: only the database and the modules.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++entries;
    EXPECT_EQ(entries, 3u);
    // And nothing anywhere: the file layer was only asked whether files exist.
    for (const Text& call : faults->Calls) EXPECT_EQ(call.rfind(u"exists ", 0), 0u) << TextToUtf8(call);

    EXPECT_EQ(Run({"--check", "-q", dbPath, dir}), cliexit::Differences);
    EXPECT_EQ(out.str(), "");
}

TEST_F(CommandLineRunTest, CheckAgainstMissingModulesFindsDifferences) {
    EXPECT_EQ(Run({"--check", dbPath, dir}), cliexit::Differences);
    EXPECT_NE(out.str().find("--- " + tblPath + " (missing)"), std::string::npos) << out.str();
    EXPECT_FALSE(Exists(tblPath));
}

TEST_F(CommandLineRunTest, ALineOfAnExistingModuleCannotDriveTheTerminal) {
    ASSERT_EQ(Run({"-q", dbPath, dir}), cliexit::Written);
    WriteFile(qryPath, ReadFile(qryPath) + "' \x1b]0;owned\x07\x1b[2J\r\n");
    EXPECT_EQ(Run({"--check", dbPath, dir}), cliexit::Differences);
    EXPECT_NE(out.str().find("-' ^[]0;owned^G^[[2J\n"), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find('\x1b'), std::string::npos);
}

TEST_F(CommandLineRunTest, SchemaPrintsJsonOnStandardOutput) {
    ASSERT_EQ(Run({"--schema", dbPath}), cliexit::Written) << err.str();
    const auto report = nlohmann::json::parse(out.str());
    EXPECT_EQ(report["tables"][0]["name"], "tblCustomer");
    EXPECT_EQ(report["queries"][0]["name"], "qryCustomers");
    EXPECT_EQ(db->CloseCount, 1);
}

TEST(TerminalPromptAnswers, TypedLinesAndTheirAnswers) {
    struct Case {
        const char* typed;
        int answer;
    };
    const Case cases[] = {
        {"", kVbAbort},  {"  ", kVbAbort},    {"a", kVbAbort},      {"A", kVbAbort},     {"abort", kVbAbort},
        {"r", kVbRetry}, {" R ", kVbRetry},   {"Retry", kVbRetry},  {"i", kVbIgnore},    {"IGNORE", kVbIgnore},
        {"x", 0},        {"ra", 0},           {"yes", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(TerminalPrompt::AnswerOfLine(c.typed), c.answer) << '"' << c.typed << '"';
}

TEST(TerminalPromptAnswers, EndOfInputIsAbort) {
    std::ostringstream out;
    std::ostringstream err;
    Console console(out, err, true);
    int answers[2];
    ASSERT_EQ(::pipe(answers), 0);
    ::close(answers[1]);
    TerminalPrompt prompt(console, true, answers[0]);
    EXPECT_EQ(prompt.AbortRetryIgnore(u"File x is locked!", u"Morvane"), kVbAbort);
    ::close(answers[0]);
    EXPECT_EQ(err.str(), "File x is locked! [A]bort, [R]etry, [I]gnore? \n");
}

}  // namespace
}  // namespace morvane

namespace morvane {
namespace {

TEST(ModulePathJoin, ModulePathsAreJoinedWithOneSlash) {
    struct Case {
        const char* directory;
        const char* path;
    };
    const Case cases[] = {{"out", "out/m.bas"}, {"out/", "out/m.bas"}, {"out//", "out/m.bas"},
                          {"/", "/m.bas"},      {"", "./m.bas"},       {"a b/c", "a b/c/m.bas"}};
    for (const Case& c : cases) EXPECT_EQ(ModulePath(c.directory, "m.bas"), c.path) << c.directory;
}

}  // namespace
}  // namespace morvane
