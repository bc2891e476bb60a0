// The run of morvane-gen in this process, on the in-memory schema source and the real file
// system, where a module can be made locked (error 70) or unwritable on purpose.

#include "cli/CommandLineRun.h"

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
    std::string dbPathInUse;
    std::string dir = scratch.Path();
    std::string tblPath = clitest::InDirectory(dir, "modDbTblDefs.bas");
    std::string qryPath = clitest::InDirectory(dir, "modDbQryDefs.bas");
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
    ASSERT_EQ(clitest::MakePipe(answers), 0);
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

// A stop signal at the very point where both modules are closed: the run stopped nothing, and
// says what it says after any complete run.
TEST_F(CommandLineRunTest, ASignalAfterBothModulesWereClosedLeavesThemComplete) {
    faults->AfterClose = [this](const Text& path) {
        if (path.find(u"modDbQryDefs.bas") != Text::npos) interrupted = SIGINT;
    };
    EXPECT_EQ(Run({dbPath, dir}), cliexit::Written) << err.str();
    EXPECT_EQ(err.str(), "");
    EXPECT_NE(out.str().find("Wrote " + qryPath + "\n"), std::string::npos) << out.str();
    EXPECT_NE(ReadFile(qryPath).find("QDEF_Customers"), std::string::npos);

    // Closed the table module only: the query module is cut short, and that is said.
    interrupted = 0;
    faults->AfterClose = [this](const Text& path) {
        if (path.find(u"modDbTblDefs.bas") != Text::npos) interrupted = SIGINT;
    };
    EXPECT_EQ(Run({dbPath, dir}), cliexit::Cancelled);
    EXPECT_NE(err.str().find("are incomplete"), std::string::npos) << err.str();
}

// Every backup the run made is named when it stops early too; one whose module has nothing new
// in its place says how to put it back.
TEST_F(CommandLineRunTest, StoppedRunsNameEveryBackupTheyMade) {
    for (int i = 0; i < 20; ++i) db->AddTable(u"tblMore" + NumberText(i)).AddField(u"x");
    WriteFile(tblPath, "old tables");
    WriteFile(qryPath, "old queries");
    interrupted = SIGINT;
    EXPECT_EQ(Run({dbPath, dir}), cliexit::Cancelled);
    EXPECT_EQ(out.str(), "Saved " + tblPath + " as " + tblPath + "bak0\nSaved " + qryPath + " as " + qryPath + "bak0\n")
        << "the query module is begun anew after the cancel, so it was moved aside too";
    EXPECT_EQ(err.str(), "morvane-gen: cancelled; the modules in '" + dir + "' are incomplete\n");

    // The query module moved aside, then its new file refused: nothing in its place.
    interrupted = 0;
    faults->Open = {Fault::Always(errc::PermissionDenied), u"modDbQryDefs.bas"};
    EXPECT_EQ(Run({dbPath, dir}), cliexit::ModuleNotWritten);
    EXPECT_EQ(out.str(),
              "Saved " + tblPath + " as " + tblPath + "bak1\nSaved " + qryPath + " as " + qryPath + "bak1\n");
    EXPECT_EQ(err.str(), "morvane-gen: " + qryPath + ": no new module was written; the earlier one is kept as " +
                             qryPath + "bak1 (to undo, move it back to " + qryPath + ")\nmorvane-gen: " + qryPath +
                             ": the file is locked (error 70); aborted, as there is no terminal to ask for Retry\n");
    EXPECT_FALSE(Exists(qryPath));
    WriteFile(qryPath, "old queries");
    EXPECT_EQ(Run({"-q", dbPath, dir}), cliexit::ModuleNotWritten);
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.str().find("to undo, move it back"), std::string::npos) << "-q still says how to undo";
}

// Refused access is no locked file: it names the folder and the reason, and asks nothing.
TEST_F(CommandLineRunTest, ARefusedFolderIsReportedWithoutTheLockedQuestion) {
    const std::string cause = "permission denied: the folder '" + dir + "' cannot be written to: " + tblPath;
    faults->Open = {Fault::Record(ErrRecord{errc::PathFileAccess, u"FileSystem.OpenTextFile", Utf8ToText(cause)}),
                    u"modDbTblDefs.bas"};
    int answers[2];
    ASSERT_EQ(clitest::MakePipe(answers), 0);
    context.Interactive = true;
    context.PromptInput = answers[0];
    EXPECT_EQ(Run({dbPath, dir}), cliexit::ModuleNotWritten);
    ::close(answers[0]);
    ::close(answers[1]);
    EXPECT_EQ(err.str(), "morvane-gen: " + tblPath + ": cannot create it: permission denied: the folder '" + dir +
                             "' cannot be written to (error 75)\n");
}

// The path a message names already is left out of the description only where the sentence
// reads whole without it.
TEST(CliMessageText, AMentionOfThePathStaysWhereTheSentenceNeedsIt) {
    struct Case {
        const char16_t* description;
        std::int32_t number;
        const char* text;
    };
    const Case cases[] = {
        {u"Could not use 'db.mdb'; file already in use.", 3045,
         "Could not use 'db.mdb'; file already in use. (error 3045)"},
        {u"Could not find file 'db.mdb'.", 3024, "Could not find file. (error 3024)"},
        {u"Disk full: db.mdb", 61, "Disk full (error 61)"},
        {u"", 61, "Disk full (error 61)"},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrText(ErrRecord{c.number, u"Test", c.description}, "db.mdb"), c.text);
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
    const Case cases[] = {{scratch / "absent.mdb", "no such file"},
                          {dir, "is a directory"},
                          {clitest::kDeviceFile, "not a regular file"}};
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

TEST_F(CommandLineRunTest, ReadsThatFailGiveStatus5AndOneMessageEvenWithBothModulesWritten) {
    auto& color = db->AddTable(u"tblColor").Description(u"TypeTable of colours");
    color.AddField(u"lngId");
    color.AddField(u"strType");
    color.FailOpenRecordset = Fault::Always(3011);
    EXPECT_EQ(Run({dbPath, dir}), cliexit::ReadsFailed);
    EXPECT_EQ(err.str(), "morvane-gen: " + dbPath +
                             ": modules written, but 1 read failed; the modules are incomplete (the log file has the "
                             "traces; -v shows them)\n")
        << "one message, no trace line without -v";
    EXPECT_NE(
        out.str().find("Wrote " + qryPath + "\nmodDbTblDefs.bas: 2 tables, 0 enumerations (1 could not be read)\n"),
        std::string::npos)
        << out.str();
    EXPECT_NE(ReadFile(tblPath).find("TDEF_Customer"), std::string::npos);
    EXPECT_NE(ReadFile(qryPath).find("QDEF_Customers"), std::string::npos);

    // -q keeps the message: it is an error.
    EXPECT_EQ(Run({"-q", dbPath, dir}), cliexit::ReadsFailed);
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.str().find("1 read failed"), std::string::npos) << err.str();

    // --check says so before comparing, and compares nothing.
    EXPECT_EQ(Run({"--check", dbPath, dir}), cliexit::ReadsFailed);
    EXPECT_EQ(out.str(), "") << "no diff, no up-to-date line";
    EXPECT_NE(err.str().find(": modules generated, but 1 read failed; nothing was compared"), std::string::npos)
        << err.str();

    if (mTracing) {
        EXPECT_EQ(Run({"-v", dbPath, dir}), cliexit::ReadsFailed);
        EXPECT_NE(err.str().find("ERROR: "), std::string::npos) << "-v shows the trace lines: " << err.str();
    }
}

TEST_F(CommandLineRunTest, TheSummarySaysWhatEachModuleHoldsAndWhatWasLeftOut) {
    db->AddTable(u"Notes").AddField(u"x");
    db->AddTable(u"MSysObjects").AddField(u"Id");
    db->AddQuery(u"Lookup").AddField(u"x");
    ASSERT_EQ(Run({dbPath, dir}), cliexit::Written) << err.str();
    EXPECT_EQ(out.str(),
              "Wrote " + tblPath + "\nWrote " + qryPath +
                  "\nmodDbTblDefs.bas: 1 table, 0 enumerations (2 of 3 tables left out: 1 without the prefix"
                  " tbl, 1 system table)"
                  "\nmodDbQryDefs.bas: 1 query (1 of 2 queries left out: its name does not start with qry)\n")
        << "no hint while objects qualify";
}

TEST_F(CommandLineRunTest, WhenNothingQualifiesAHintNamesThePrefixAndTheOption) {
    auto bare = std::make_shared<MemoryDatabase>();
    bare->AddTable(u"Customer").AddField(u"Id");
    bare->AddTable(u"Orders").AddField(u"Id");
    bare->AddQuery(u"CustomerList").AddField(u"Id");
    context.Engine = std::make_shared<MemoryEngine>(bare);
    ASSERT_EQ(Run({dbPath, dir}), cliexit::Written) << err.str();
    const std::string said = out.str();
    EXPECT_NE(said.find("\nmodDbTblDefs.bas: 0 tables, 0 enumerations (2 of 2 tables left out: their names do not start"
                        " with tbl)\n"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("\nhint: no table name starts with tbl; name the prefix your table names use with "
                        "--table-prefix P (or as table=P under [prefixes] in morvane.ini beside the database)\n"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("\nhint: no query name starts with qry; name the prefix your query names use with "
                        "--query-prefix P"),
              std::string::npos)
        << said;

    // A database without any table of its own needs no hint about prefixes.
    auto empty = std::make_shared<MemoryDatabase>();
    empty->AddTable(u"MSysObjects").AddField(u"Id");
    context.Engine = std::make_shared<MemoryEngine>(empty);
    ASSERT_EQ(Run({dbPath, dir}), cliexit::Written) << err.str();
    EXPECT_EQ(out.str().find("hint:"), std::string::npos) << out.str();

    ASSERT_EQ(Run({"-q", dbPath, dir}), cliexit::Written);
    EXPECT_EQ(out.str(), "");
}

// Every cause of status 3 and 4: one line, in the form "morvane-gen: FILE: cause", naming the
// file once.
TEST_F(CommandLineRunTest, EveryFailureIsOneMessageNamingItsFileOnce) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        int status;
        std::string file;
        std::string cause;
    };
    const std::string absent = scratch / "absent.mdb";
    const Case cases[] = {
        {"a database password",
         [&] {
             engine->FailOpen = Fault::Record(ErrRecord{errc::NotValidPassword, u"DAO", u"Not a valid password."});
         },
         cliexit::DatabaseNotOpened, dbPath, "Not a valid password. (error 3031)"},
        {"the engine's description names the file too",
         [&] {
             engine->FailOpen = Fault::Record(ErrRecord{
                 3343, u"Jet",
                 u"The database file '" + Utf8ToText(dbPath) + u"' is damaged or not supported: it is encrypted."});
         },
         cliexit::DatabaseNotOpened, dbPath,
         "The database file is damaged or not supported: it is encrypted. (error 3343)"},
        {"the reader program is missing",
         [&] {
             engine->FailOpen = Fault::Always(3343);
             context.ReaderProblem = [] {
                 return std::string(
                     "the reader program morvane-jet-reader is missing (looked for /opt/x/morvane-jet-reader)");
             };
         },
         cliexit::DatabaseNotOpened, dbPath,
         "the reader program morvane-jet-reader is missing (looked for /opt/x/morvane-jet-reader)"},
        {"no database file", [&] { dbPathInUse = absent; }, cliexit::DatabaseNotOpened, absent, "no such file"},
        {"the module cannot be created",
         [&] {
             faults->Open = {Fault::Always(errc::DiskFull), u"modDbTblDefs.bas"};
         },
         cliexit::ModuleNotWritten, tblPath, "cannot create it: Disk full (error 61)"},
        {"the module cannot be moved to its backup",
         [&] {
             WriteFile(tblPath, "old");
             faults->Move = {
                 Fault::Record(ErrRecord{errc::DeviceIo, u"FileSystem.MoveFile",
                                         StandardDescription(errc::DeviceIo) + u": " + Utf8ToText(tblPath)}),
                 u"modDbTblDefs.bas"};
         },
         cliexit::ModuleNotWritten, tblPath, "cannot move it to its backup: Device I/O error (error 57)"},
        {"the module cannot be written",
         [&] {
             faults->Write = {Fault::Always(errc::DiskFull), u"modDbQryDefs.bas"};
         },
         cliexit::ModuleNotWritten, qryPath, "cannot write it: Disk full (error 61)"},
        {"the module cannot be closed",
         [&] {
             faults->Close = {Fault::Always(errc::DiskFull), u"modDbQryDefs.bas"};
         },
         cliexit::ModuleNotWritten, qryPath, "cannot close it: Disk full (error 61)"},
        {"the list of tables cannot be read", [&] { db->FailTableDefs = Fault::Always(errc::DeviceIo); },
         cliexit::ModuleNotWritten, tblPath, "the run ended: Device I/O error (error 57); the modules are incomplete"},
        {"a locked module, aborted",
         [&] {
             WriteFile(qryPath, "old");
             faults->Move = {Fault::Always(errc::PermissionDenied), u"modDbQryDefs.bas"};
         },
         cliexit::ModuleNotWritten, qryPath,
         "the file is locked (error 70); aborted, as there is no terminal to ask for Retry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(tblPath);
        std::filesystem::remove(qryPath);
        *faults = FaultyFileSystem(RealFileSystem());
        engine->FailOpen = {};
        db->FailTableDefs = {};
        context.ReaderProblem = {};
        dbPathInUse = dbPath;
        c.arrange();
        EXPECT_EQ(Run({dbPathInUse, dir}), c.status);
        EXPECT_EQ(err.str(), "morvane-gen: " + c.file + ": " + c.cause + "\n");
    }
}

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

TEST_F(CommandLineRunTest, StopSignalsEndEachModeWith128PlusTheSignal) {
    for (int i = 0; i < 20; ++i) db->AddTable(u"tblMore" + NumberText(i)).AddField(u"x");
    struct Case {
        int signal;
        int status;
    };
#ifdef _WIN32
    const Case cases[] = {{SIGINT, 130}};  // Ctrl-C and Ctrl-Break both count as SIGINT there
#else
    const Case cases[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
#endif
    for (const Case c : cases) {
        SCOPED_TRACE(c.signal);
        interrupted = c.signal;
        EXPECT_EQ(Run({dbPath, dir}), c.status);
        EXPECT_EQ(err.str(), "morvane-gen: cancelled; the modules in '" + dir + "' are incomplete\n");

        // --schema stops with its JSON unfinished, and says so: a script must not take it.
        EXPECT_EQ(Run({"--schema", dbPath}), c.status);
        EXPECT_FALSE(nlohmann::json::accept(out.str())) << out.str();
        EXPECT_EQ(err.str(), "morvane-gen: cancelled; the JSON on standard output is incomplete\n");

        EXPECT_EQ(Run({"--check", dbPath, dir}), c.status);
    }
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

}  // namespace
}  // namespace morvane

namespace morvane {
namespace {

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
