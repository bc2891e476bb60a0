// A run of morvane-gen in this process: writing, locked and refused modules, stop signals and
// backups.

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

// Two runs into the same directory: the first finds it without modules and reports no backup, the
// second finds the modules of the first and moves them aside.
TEST_F(CommandLineRunTest, WritesBothModulesAndNamesTheBackups) {
    ASSERT_EQ(Run({dbPath, dir}), cliexit::Written) << err.str();
    EXPECT_NE(ReadFile(tblPath).find("Public Const TDEF_Customer_strName"), std::string::npos);
    EXPECT_NE(ReadFile(qryPath).find("Public Const QDEF_Customers_strName"), std::string::npos);
    // Compared as a whole, so this also fixes the order: both "Wrote" lines first, then one
    // summary line for each module.
    EXPECT_EQ(out.str(), "Wrote " + tblPath + "\nWrote " + qryPath +
                             "\nmodDbTblDefs.bas: 1 table, 0 enumerations\nmodDbQryDefs.bas: 1 query\n");

    ASSERT_EQ(Run({dbPath, dir}), cliexit::Written) << err.str();
    // The suffix follows the full file name without a dot: modDbTblDefs.bas becomes
    // modDbTblDefs.basbak0.
    EXPECT_TRUE(Exists(tblPath + "bak0"));
    EXPECT_NE(out.str().find("Saved " + tblPath + " as " + tblPath + "bak0\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("Saved " + qryPath + " as " + qryPath + "bak0\n"), std::string::npos) << out.str();
}

TEST_F(CommandLineRunTest, QuietSaysNothingVerboseListsTheTextAsTheWindowDoes) {
    ASSERT_EQ(Run({"-q", dbPath, dir}), cliexit::Written);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "");

    // The modules already exist here, left by the -q run above.
    ASSERT_EQ(Run({"-v", dbPath, dir}), cliexit::Written);
    const std::string listed = out.str();
    EXPECT_NE(listed.find("Delete file " + tblPath + "\n"), std::string::npos) << listed;
    EXPECT_NE(listed.find("Attribute VB_Name = \"modDbTblDefs\"\n"), std::string::npos);
    EXPECT_NE(listed.find("Public Const TDEF_Customer_lngCustomerId"), std::string::npos);
    // The listing ends its lines with a bare line feed, so a carriage return left over from the
    // module text would show up here.
    EXPECT_EQ(listed.find('\r'), std::string::npos) << "CR LF pairs split the lines";
}

TEST_F(CommandLineRunTest, ALockedModuleWithoutATerminalIsAbortedWithStatus4) {
    // An old module has to be there, because only an existing file is moved to a backup, and the
    // move is where the lock is met.
    WriteFile(qryPath, "the old query module");
    // The fault is tied to the query module's name, so the table module, which comes first, is
    // still written in full.
    faults->Move = {Fault::Always(errc::PermissionDenied), u"modDbQryDefs.bas"};

    EXPECT_EQ(Run({dbPath, dir}), cliexit::ModuleNotWritten);
    EXPECT_EQ(err.str(), "morvane-gen: " + qryPath +
                             ": the file is locked (error 70); aborted, as there is no terminal to ask for Retry\n")
        << "one message, no trace line without -v";
    // The failed move leaves the old file in place, and the abort comes before anything is written
    // over it.
    EXPECT_EQ(ReadFile(qryPath), "the old query module");
    EXPECT_NE(ReadFile(tblPath).find("TDEF_Customer"), std::string::npos) << "the table module is complete";
    EXPECT_EQ(out.str().find("Wrote"), std::string::npos);
    if (mTracing) {
        // The fault is permanent, so the second run ends the same way; only the trace line on
        // standard error is new.
        EXPECT_EQ(Run({"-v", dbPath, dir}), cliexit::ModuleNotWritten);
        EXPECT_NE(err.str().find("CDbMorvane.Run"), std::string::npos) << "-v shows the error trace line";
    }
}

TEST_F(CommandLineRunTest, ALockedModuleOnATerminalIsRetriedAsAnswered) {
    WriteFile(qryPath, "the old query module");
    // For(1) limits the fault to one move: the first attempt meets the lock, the attempt after
    // Retry succeeds.
    faults->Move = {Fault::Always(errc::PermissionDenied).For(1), u"modDbQryDefs.bas"};
    // A pipe stands in for the keyboard. Its read end becomes the prompt's input.
    int answers[2];
    ASSERT_EQ(clitest::MakePipe(answers), 0);
    const std::string typed = "what?\nr\n";  // not an answer: asked again
    // All 8 bytes are written before the run starts and wait in the pipe, so no second thread is
    // needed. The write end is closed next, so a prompt that asks once too often meets the end of
    // input and does not block for ever.
    ASSERT_EQ(::write(answers[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    ::close(answers[1]);
    // With this set to true the lock leads to a question; in the previous test, which leaves it
    // alone, the run aborts by itself.
    context.Interactive = true;
    context.PromptInput = answers[0];

    EXPECT_EQ(Run({dbPath, dir}), cliexit::Written) << err.str();
    ::close(answers[0]);
    const std::string question = "File " + qryPath + " is locked! [A]bort, [R]etry, [I]gnore? ";
    const std::string shown = err.str();
    const auto first = shown.find(question);
    ASSERT_NE(first, std::string::npos) << shown;
    // The search starts one character after the first match, so only a second copy of the question
    // satisfies it.
    EXPECT_NE(shown.find(question, first + 1), std::string::npos) << "asked again after a wrong answer";
    // After the retry the move went through: the old text is in the backup and the new module is
    // under the usual name.
    EXPECT_EQ(ReadFile(qryPath + "bak0"), "the old query module");
    EXPECT_NE(ReadFile(qryPath).find("QDEF_Customers"), std::string::npos);
}

TEST_F(CommandLineRunTest, AWriteFailureNamesTheFileAndTheCause) {
    // Fails the creation of the table module only; the message is then expected to name that file,
    // the step that failed and the error's text and number.
    faults->Open = {Fault::Always(errc::DiskFull), u"modDbTblDefs.bas"};
    EXPECT_EQ(Run({dbPath, dir}), cliexit::ModuleNotWritten);
    EXPECT_EQ(err.str(), "morvane-gen: " + tblPath + ": cannot create it: Disk full (error 61)\n");
}

TEST_F(CommandLineRunTest, CtrlCEndsTheRunWithStatus130AndKeepsThePartlyWrittenModules) {
    // Enough tables for the walk to have work left when it notices the interrupt; with only the
    // fixture's one table an early stop could not be told from a full run.
    for (int i = 0; i < 20; ++i) db->AddTable(u"tblMore" + NumberText(i)).AddField(u"x");
    interrupted = SIGINT;  // as if Ctrl-C came before the first cancel question
    EXPECT_EQ(Run({dbPath, dir}), cliexit::Cancelled);
    EXPECT_NE(err.str().find("cancelled"), std::string::npos);
    const std::string tables = ReadFile(tblPath);
    EXPECT_NE(tables.find("TDEF_Customer"), std::string::npos) << "the first table's block is written";
    // The space after the digit matters: without it the names TDEF_More10 to TDEF_More19 would
    // match as well.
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

// What a run needs of the program's surroundings (the locale, the trace sink) is asked for only by
// the modes that read a database; only a run that opened one leaves its generator for the
// program's quick end, and its modules are complete on disk while it is kept.
TEST_F(CommandLineRunTest, OnlyAReadingModePreparesAndOnlyAnOpenedRunIsKept) {
    std::vector<std::shared_ptr<void>> kept;
    int prepared = 0;
    context.BeforeRun = [&prepared] { ++prepared; };
    context.KeptToExit = &kept;
    struct Case {
        std::vector<std::string> args;
        int status;
        bool reads;
        bool keeps;
    };
    const Case cases[] = {
        {{"--help"}, cliexit::Written, false, false},
        {{"--version"}, cliexit::Written, false, false},
        {{"--no-such-option", dbPath, dir}, cliexit::Usage, false, false},
        {{"-q", dbPath, dir}, cliexit::Written, true, true},
        {{"--check", dbPath, dir}, cliexit::Written, true, true},
        {{"--schema", dbPath}, cliexit::Written, true, false},
        {{scratch / "missing.mdb", dir}, cliexit::DatabaseNotOpened, true, false},
    };
    for (const Case& c : cases) {
        const int preparedBefore = prepared;
        const std::size_t keptBefore = kept.size();
        EXPECT_EQ(Run(c.args), c.status) << c.args[0] << ": " << err.str();
        EXPECT_EQ(prepared - preparedBefore, c.reads ? 1 : 0) << c.args[0];
        EXPECT_EQ(kept.size() - keptBefore, c.keeps ? 1u : 0u) << c.args[0];
    }
    // The generator of the first writing run is still alive; its modules are whole on disk.
    const std::string qry = ReadFile(qryPath);
    EXPECT_NE(qry.find("Public Const QDEF_Customers_strName"), std::string::npos);
    EXPECT_EQ(qry.substr(qry.size() - 2), "\r\n");
    EXPECT_EQ(ReadFile(tblPath).substr(ReadFile(tblPath).size() - 2), "\r\n");
}

TEST_F(CommandLineRunTest, StopSignalsEndEachModeWith128PlusTheSignal) {
    // Leaves the walk with tables still to do when it notices the signal.
    for (int i = 0; i < 20; ++i) db->AddTable(u"tblMore" + NumberText(i)).AddField(u"x");
    struct Case {
        int signal;
        int status;
    };
#ifdef _WIN32
    const Case cases[] = {{SIGINT, 130}};  // Ctrl-C and Ctrl-Break both count as SIGINT there
#else
    // The status is 128 plus the signal number: 128 + 2 = 130, 128 + 15 = 143 and 128 + 1 = 129.
    const Case cases[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
#endif
    for (const Case c : cases) {
        SCOPED_TRACE(c.signal);
        // Stored once for the three runs below, so a run must not set it back to 0.
        interrupted = c.signal;
        EXPECT_EQ(Run({dbPath, dir}), c.status);
        EXPECT_EQ(err.str(), "morvane-gen: cancelled; the modules in '" + dir + "' are incomplete\n");

        // --schema stops with its JSON unfinished, and says so: a script must not take it.
        EXPECT_EQ(Run({"--schema", dbPath}), c.status);
        // accept only tests the syntax and does not throw, which suits output that is expected to
        // break off.
        EXPECT_FALSE(nlohmann::json::accept(out.str())) << out.str();
        EXPECT_EQ(err.str(), "morvane-gen: cancelled; the JSON on standard output is incomplete\n");

        EXPECT_EQ(Run({"--check", dbPath, dir}), c.status);
    }
}

}  // namespace
}  // namespace morvane
