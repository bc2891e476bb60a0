// morvane-gen run as a user runs it: the real binary as a child process, on real database files
// through the project's own reader: modules, backups, --check, --schema, failures, locks, signals.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <linux/fs.h>
#include <nlohmann/json.hpp>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include "support/ChildProcess.h"
#include "CliTestFiles.h"
#include "cli/Console.h"
#include "platform/InterruptFlag.h"
#include "cli/TerminalPrompt.h"
#include "MorvaneGenProcess.h"

namespace morvane {
namespace {

using namespace clitest;
using namespace genprocess;
using testkit::ChildOptions;
using testkit::ChildProcess;

// A file the system holds in use: bound over itself, it is a mount point, which no one (root
// included) can rename until it is let go (EBUSY, error 70): the module is "locked". Undone at
// the end of the scope.
class BusyFile {
public:
    explicit BusyFile(std::string path) : mPath(std::move(path)) {
        mSet = ::mount(mPath.c_str(), mPath.c_str(), nullptr, MS_BIND, nullptr) == 0;
    }
    ~BusyFile() { Release(); }
    BusyFile(const BusyFile&) = delete;
    BusyFile& operator=(const BusyFile&) = delete;
    [[nodiscard]] bool Set() const { return mSet; }
    void Release() {
        if (mSet) ::umount2(mPath.c_str(), MNT_DETACH);
        mSet = false;
    }

private:
    std::string mPath;
    bool mSet = false;
};

// Makes a file immutable, so that even root cannot rename it (EPERM): refused, not in use.
// Undone at the end of the scope.
class ImmutableFile {
public:
    explicit ImmutableFile(std::string path) : mPath(std::move(path)) { mSet = Change(true); }
    ~ImmutableFile() { Release(); }
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;
    [[nodiscard]] bool Set() const { return mSet; }
    void Release() {
        if (mSet) Change(false);
        mSet = false;
    }

private:
    bool Change(bool on) {
        const int fd = ::open(mPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }
    std::string mPath;
    bool mSet = false;
};

TEST(MorvaneGenProcess, WritingTwiceKeepsTheFirstModulesAsBackups) {
    ScratchDir dir;
    const Finished first = RunGen({kQueryTest, dir.Path()});
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string tbl = dir / "modDbTblDefs.bas";
    const std::string qry = dir / "modDbQryDefs.bas";
    // No table or query of this file has a built-in prefix: the summary says so and hints at
    // the options.
    EXPECT_EQ(first.out,
              "Wrote " + tbl + "\nWrote " + qry +
                  "\nmodDbTblDefs.bas: 0 tables, 0 enumerations (8 of 8 tables left out: 3 without the prefix tbl,"
                  " 5 system tables)"
                  "\nmodDbQryDefs.bas: 0 queries (9 of 9 queries left out: their names do not start with qry)"
                  "\nhint: no table name starts with tbl; name the prefix your table names use with --table-prefix P"
                  " (or as table=P under [prefixes] in morvane.ini beside the database)"
                  "\nhint: no query name starts with qry; name the prefix your query names use with --query-prefix P"
                  " (or as query=P under [prefixes] in morvane.ini beside the database)\n");
    const std::string firstTables = ReadFile(tbl);
    EXPECT_EQ(firstTables.rfind("Attribute VB_Name = \"modDbTblDefs\"\r\n", 0), 0u) << firstTables.substr(0, 80);

    const Finished second = RunGen({kQueryTest, dir.Path()});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(ReadFile(tbl + "bak0"), firstTables);
    EXPECT_TRUE(Exists(qry + "bak0"));
    EXPECT_NE(second.out.find("Saved " + tbl + " as " + tbl + "bak0"), std::string::npos) << second.out;
    EXPECT_EQ(second.err, "") << "no terminal: no progress line, and no error";
}

TEST(MorvaneGenProcess, DefaultDirectoryIsTheCurrentOne) {
    ScratchDir dir;
    ChildOptions inDir;
    inDir.WorkingDirectory = dir.Path();
    const Finished run = RunGen({kQueryTest}, inDir);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Exists(dir / "modDbTblDefs.bas"));
    EXPECT_TRUE(Exists(dir / "modDbQryDefs.bas"));
}

TEST(MorvaneGenProcess, CheckIsCleanAfterWritingAndStaleAfterAChange) {
    ScratchDir dir;
    ASSERT_EQ(RunGen({"-q", kQueryTest, dir.Path()}).status, 0);
    const Finished clean = RunGen({"--check", kQueryTest, dir.Path()});
    EXPECT_EQ(clean.status, 0) << clean.out << clean.err;
    EXPECT_NE(clean.out.find("modDbQryDefs.bas is up to date"), std::string::npos) << clean.out;

    // A constant that the database no longer gives.
    const std::string tbl = dir / "modDbTblDefs.bas";
    WriteFile(tbl, ReadFile(tbl) + "Public Const TDEF_Gone As String = \"tblGone\"\r\n");
    const Finished stale = RunGen({"--check", kQueryTest, dir.Path()});
    EXPECT_EQ(stale.status, 1);
    EXPECT_NE(stale.out.find("\n-Public Const TDEF_Gone As String = \"tblGone\"\n"), std::string::npos) << stale.out;
    EXPECT_FALSE(Exists(tbl + "bak0")) << "--check writes nothing";
}

TEST(MorvaneGenProcess, SchemaIsJsonOfWhatTheReaderSees) {
    const Finished run = RunGen({"--schema", kQueryTest});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto report = nlohmann::json::parse(run.out);
    EXPECT_EQ(report["database"], kQueryTest);

    std::vector<std::string> tables;
    for (const auto& t : report["tables"]) {
        if (!t["system"].get<bool>()) tables.push_back(t["name"]);
        EXPECT_FALSE(t["qualifies"].get<bool>()) << t["name"] << ": no table of this file has a table prefix";
        EXPECT_TRUE(t["typeTable"]["missing"].is_array());
    }
    EXPECT_EQ(tables, (std::vector<std::string>{"Table1", "Table2", "Table3"}));

    std::map<std::string, std::string> types;
    for (const auto& q : report["queries"]) types[q["name"]] = q["type"].is_null() ? "" : q["type"].get<std::string>();
    const std::map<std::string, std::string> expected = {
        {"SelectQuery", "Select"}, {"UpdateQuery", "Update"},           {"AppendQuery", "Append"},
        {"DeleteQuery", "Delete"}, {"MakeTableQuery", "MakeTable"},     {"CrosstabQuery", "Crosstab"},
        {"UnionQuery", "Union"},   {"PassthroughQuery", "PassThrough"}, {"DataDefinitionQuery", "DataDefinition"},
    };
    EXPECT_EQ(types, expected);
}

TEST(MorvaneGenProcess, DatabasesThatCannotBeOpenedGiveStatus3AndTheCause) {
    ScratchDir dir;
    const std::string text = dir / "notes.mdb";
    WriteFile(text, "This is a text file, not a database.\n");
    struct Case {
        std::string path;
        const char* cause;
    };
    const Case cases[] = {
        {dir / "absent.mdb", "no such file"},
        {dir.Path(), "it is a directory"},
        {text, ""},  // the reader's own words; the file is named
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        for (const char* mode : {"", "--schema"}) {
            std::vector<std::string> args{c.path};
            if (*mode != '\0') args.insert(args.begin(), mode);
            const Finished run = RunGen(args, {dir.Path()});
            EXPECT_EQ(run.status, 3) << run.err;
            EXPECT_EQ(run.err.rfind("morvane-gen: " + c.path + ": " + c.cause, 0), 0u) << run.err;
            EXPECT_EQ(Count(run.err, "\n"), 1u) << "one message: " << run.err;
            EXPECT_EQ(Count(run.err, c.path), 1u) << "the path once: " << run.err;
            EXPECT_EQ(run.out, "");
        }
    }
    EXPECT_FALSE(Exists(dir / "modDbTblDefs.bas"));
}

TEST(MorvaneGenProcess, AnUnwritableDirectoryGivesStatus4AndNamesTheModule) {
    ScratchDir dir;
    // A directory below a regular file cannot exist, for root too.
    const std::string file = dir / "plain-file";
    WriteFile(file, "x");
    const Finished belowFile = RunGen({kQueryTest, file + "/out"});
    EXPECT_EQ(belowFile.status, 4);
    EXPECT_EQ(belowFile.err, "morvane-gen: " + file +
                                 "/out/modDbTblDefs.bas: cannot create it: Path not found (error 76)"
                                 "; a part of '" +
                                 file + "/out' is not a directory\n")
        << "one message, no trace line without -v";

    // A read-only file system, where this process may mount one.
    const std::string ro = dir / "ro";
    std::filesystem::create_directory(ro);
    if (::mount("tmpfs", ro.c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a read-only tmpfs here; the read-only case is not run";
    }
    const Finished readOnly = RunGen({kQueryTest, ro});
    ::umount2(ro.c_str(), MNT_DETACH);
    EXPECT_EQ(readOnly.status, 4);
    EXPECT_EQ(readOnly.err.rfind("morvane-gen: " + ro + "/modDbTblDefs.bas: cannot create it: ", 0), 0u)
        << readOnly.err;
    EXPECT_EQ(readOnly.err, "morvane-gen: " + ro +
                                "/modDbTblDefs.bas: cannot create it: read-only file system: the folder '" + ro +
                                "' cannot be written to (error 75)\n");
}

// A module that may not be renamed (immutable: refused, for root too) is no locked file: one
// message with the reason, and no question even on a terminal.
TEST(MorvaneGenProcess, ARefusedModuleIsReportedWithoutTheLockedQuestion) {
    ScratchDir dir;
    ASSERT_EQ(RunGen({"-q", kQueryTest, dir.Path()}).status, 0);
    const std::string tbl = dir / "modDbTblDefs.bas";
    ImmutableFile refused(tbl);
    if (!refused.Set()) GTEST_SKIP() << "this file system cannot make a file immutable";
    ChildOptions terminal;
    terminal.Terminal = true;
    ChildProcess child({kProgram, kQueryTest, dir.Path()}, terminal);
    EXPECT_EQ(child.Wait(), 4) << child.Err();
    refused.Release();
    EXPECT_EQ(child.Err().find("[A]bort"), std::string::npos) << child.Err();
    EXPECT_NE(child.Err().find("morvane-gen: " + tbl + ": cannot move it to its backup: permission denied (error 75)"),
              std::string::npos)
        << child.Err();
}

TEST(MorvaneGenProcess, UsageErrorsGiveStatus2) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--check"},
        {"--frobnicate", kQueryTest},
        {"a", "b", "c"},
        {"--check", "--schema", kQueryTest},
        {"-q", "-v", kQueryTest},
        {"--schema", kQueryTest, "out"},
    };
    for (const auto& args : cases) {
        const Finished run = RunGen(args);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find("Try 'morvane-gen --help'"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    const Finished help = RunGen({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: morvane-gen [options] DATABASE [DIRECTORY]\n", 0), 0u);
    const Finished version = RunGen({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("morvane-gen ", 0), 0u);
}

TEST(MorvaneGenProcess, ALockedModuleWithoutATerminalIsAborted) {
    ScratchDir dir;
    ASSERT_EQ(RunGen({"-q", kQueryTest, dir.Path()}).status, 0);
    const std::string qry = dir / "modDbQryDefs.bas";
    const std::string before = ReadFile(qry);
    BusyFile locked(qry);
    if (!locked.Set()) GTEST_SKIP() << "cannot bind a file over itself here; no file can be in use";

    const Finished run = RunGen({kQueryTest, dir.Path()});
    locked.Release();
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.err, "morvane-gen: " + qry +
                           ": the file is locked (error 70); aborted, as there is no terminal to ask for Retry\n");
    EXPECT_EQ(ReadFile(qry), before);
    EXPECT_FALSE(Exists(qry + "bak0"));
    EXPECT_TRUE(Exists(dir / "modDbTblDefs.basbak0")) << "the table module went through before";
}

TEST(MorvaneGenProcess, OnATerminalALockedModuleAsksAndRetryCompletesTheRun) {
    ScratchDir dir;
    ASSERT_EQ(RunGen({"-q", kQueryTest, dir.Path()}).status, 0);
    const std::string qry = dir / "modDbQryDefs.bas";
    BusyFile locked(qry);
    if (!locked.Set()) GTEST_SKIP() << "cannot bind a file over itself here; no file can be in use";

    ChildOptions terminal;
    terminal.Terminal = true;
    ChildProcess child({kProgram, kQueryTest, dir.Path()}, terminal);
    const std::string question = "File " + qry + " is locked! [A]bort, [R]etry, [I]gnore? ";
    ASSERT_TRUE(child.WaitFor(question)) << child.Err();
    // The other program lets go of the file; then Retry.
    locked.Release();
    child.TypeOnTerminal("r\n");
    EXPECT_EQ(child.Wait(), 0) << child.Err();
    EXPECT_EQ(Count(child.Err(), question), 1u);
    EXPECT_TRUE(Exists(qry + "bak0"));
    EXPECT_NE(child.Err().find("tables "), std::string::npos) << "a progress line on the terminal";
}

TEST(MorvaneGenProcess, AStopSignalWhileTheQuestionWaitsCancelsWith128PlusTheSignal) {
    ScratchDir dir;
    ASSERT_EQ(RunGen({"-q", kQueryTest, dir.Path()}).status, 0);
    BusyFile locked(dir / "modDbTblDefs.bas");
    if (!locked.Set()) GTEST_SKIP() << "cannot bind a file over itself here; no file can be in use";

    for (const auto& [signal, status] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}, std::pair{SIGHUP, 129}}) {
        SCOPED_TRACE(signal);
        ChildOptions terminal;
        terminal.Terminal = true;
        ChildProcess child({kProgram, kQueryTest, dir.Path()}, terminal);
        // The question is on the terminal; no answer ever comes, only the signal.
        ASSERT_TRUE(child.WaitFor("[A]bort, [R]etry, [I]gnore? ")) << child.Err();
        child.Signal(signal);
        EXPECT_EQ(child.Wait(), status) << child.Err();
        EXPECT_NE(child.Err().find("morvane-gen: cancelled; the modules in '" + dir.Path() + "' are incomplete"),
                  std::string::npos)
            << child.Err();
    }
}

TEST(MorvaneGenProcess, ProgressOnlyOnATerminal) {
    ScratchDir dir;
    ChildOptions terminal;
    terminal.Terminal = true;
    ChildProcess child({kProgram, kQueryTest, dir.Path()}, terminal);
    EXPECT_EQ(child.Wait(), 0) << child.Err();
    // The file has 8 tables (system tables included) and 9 queries; the line is redrawn in
    // place and removed at the end.
    const std::string shown = child.Err();
    EXPECT_EQ(shown.rfind("tables ", 0), 0u) << shown;
    EXPECT_NE(shown.find("\r\x1b[Ktables 8/8, queries 9/9"), std::string::npos) << shown;
    EXPECT_EQ(shown.substr(shown.size() - 4), "\r\x1b[K") << shown;

    const Finished piped = RunGen({kQueryTest, dir.Path()});
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.err.find("tables "), std::string::npos) << piped.err;

    // -q: nothing on the terminal either.
    ChildProcess quiet({kProgram, "-q", kQueryTest, dir.Path()}, terminal);
    EXPECT_EQ(quiet.Wait(), 0) << quiet.Err();
    EXPECT_EQ(quiet.Err(), "");
}

}  // namespace
}  // namespace morvane
