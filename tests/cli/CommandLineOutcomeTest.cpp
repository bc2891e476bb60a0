// A run of morvane-gen in this process: its messages, the databases it cannot open, --check,
// --schema, failed reads and the summary.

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

}  // namespace
}  // namespace morvane
