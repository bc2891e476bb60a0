// morvane-gen run as a user runs it: the real binary as a child process, on real database files
// through the project's own reader.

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

namespace morvane {
namespace {

using namespace clitest;
using testkit::ChildOptions;
using testkit::ChildProcess;

const std::string kProgram = std::string(MORVANE_BINARY_DIR) + "/bin/morvane-gen";
const std::string kFixtures = MORVANE_ACCESS_FIXTURES;
const std::string kQueryTest = kFixtures + "/jackcess/queryTestV2000.mdb";

struct Finished {
    int status;
    std::string out;
    std::string err;
};

Finished RunGen(std::vector<std::string> args, const ChildOptions& options = {}) {
    args.insert(args.begin(), kProgram);
    ChildProcess child(args, options);
    const int status = child.Wait();
    return {status, child.Out(), child.Err()};
}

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

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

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

// Sets an environment variable for the scope (the children started meanwhile inherit it).
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : mName(name) {
        if (const char* old = std::getenv(name)) mOld = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (mOld) ::setenv(mName, mOld->c_str(), 1);
        else ::unsetenv(mName);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* mName;
    std::optional<std::string> mOld;
};

TEST(MorvaneGenProcess, TheProgramAloneReadsTheDatabase) {
    ScratchDir dir;
    // The program alone in a folder of its own, nothing beside it or in ../libexec/morvane, and
    // a reader named in the environment that does not exist: it reads in its own process.
    const std::string bin = dir / "prefix/bin";
    std::filesystem::create_directories(bin);
    std::filesystem::copy_file(kProgram, bin + "/morvane-gen");
    const ScopedEnv reader("MORVANE_JET_READER", dir / "no-such-reader");
    ChildProcess child({bin + "/morvane-gen", "-q", kQueryTest, dir.Path()});
    EXPECT_EQ(child.Wait(), 0) << child.Err();
    EXPECT_EQ(child.Err(), "");
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "modDbTblDefs.bas"));
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "modDbQryDefs.bas"));
    ChildProcess schema({bin + "/morvane-gen", "--schema", kQueryTest});
    EXPECT_EQ(schema.Wait(), 0) << schema.Err();
}

TEST(MorvaneGenProcess, CheckLeavesNothingInTheTemporaryDirectory) {
    ScratchDir dir;
    ScratchDir tmp;
    ASSERT_EQ(RunGen({"-q", kQueryTest, dir.Path()}).status, 0);
    const ScopedEnv tmpdir("TMPDIR", tmp.Path());
    EXPECT_EQ(RunGen({"--check", kQueryTest, dir.Path()}).status, 0);
    // Even a run killed by SIGKILL in the middle cannot leave a folder: none is ever made.
    ChildProcess killed({kProgram, "--check", kQueryTest, dir.Path()});
    killed.Signal(SIGKILL);
    (void)killed.Wait();
    EXPECT_TRUE(std::filesystem::is_empty(tmp.Path()));
}

TEST(MorvaneGenProcess, OffersNoChoiceOfReader) {
    ScratchDir dir;
    for (const char* reader : {"--reader=own", "--reader=libmdb"}) {
        const Finished run = RunGen({reader, "-q", kQueryTest, dir.Path()});
        EXPECT_EQ(run.status, 2) << reader << ": " << run.err;
    }
    EXPECT_EQ(RunGen({"--help"}).out.find("reader"), std::string::npos);
}

TEST(MorvaneGenProcess, CtrlCDuringALongRunStopsItWithStatus130) {
    ScratchDir dir;
    const std::string db = dir / "large.mdb";
    const std::string mkdb = std::string(MORVANE_BINARY_DIR) + "/bin/morvane-mkdb";
    if (!Exists(mkdb)) GTEST_SKIP() << "the Jet writer is not built";
    ChildProcess writer({mkdb, "--synthetic", "600", db});
    ASSERT_EQ(writer.Wait(), 0) << writer.Err();

    const std::string tbl = dir / "modDbTblDefs.bas";
    ChildOptions job;
    job.OwnProcessGroup = true;
    ChildProcess child({kProgram, db, dir.Path()}, job);
    // Once the first table blocks are on disk the walk is well under way.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((!Exists(tbl) || std::filesystem::file_size(tbl) < 20000) && std::chrono::steady_clock::now() < deadline) {
        ::usleep(2000);
    }
    child.SignalGroup(SIGINT);  // as Ctrl-C on a terminal, sent to the terminal's process group
    const int status = child.Wait();
    ASSERT_NE(status, 0) << "the run ended before Ctrl-C came: make the database larger";
    EXPECT_EQ(status, 130) << child.Err();
    // The reader is out of the terminal's reach: the cancel ends the run, not a dead reader.
    EXPECT_EQ(child.Err().find("ERROR"), std::string::npos) << child.Err();
    EXPECT_NE(child.Err().find("morvane-gen: cancelled; the modules in '" + dir.Path() + "' are incomplete"),
              std::string::npos)
        << child.Err();
    const std::string tables = ReadFile(tbl);
    EXPECT_NE(tables.find("TDEF_Synth0001 "), std::string::npos);
    EXPECT_EQ(tables.find("\"tblSynthType0600\""), std::string::npos) << "the walk stopped early";
    // After a cancel the query module is still begun with its header, as after Cancel in the window.
    EXPECT_EQ(ReadFile(dir / "modDbQryDefs.bas").rfind("Attribute VB_Name = \"modDbQryDefs\"", 0), 0u);
}

// Databases of our own, written by the Jet writer from a description.
class OwnDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Exists(kMkdb)) GTEST_SKIP() << "the Jet writer is not built";
        description =
            nlohmann::ordered_json::parse(ReadFile(std::string(MORVANE_SOURCE_DIR) + "/tests/cli/data/customers.json"));
    }
    // Writes the description as a database file in the scratch directory.
    std::string Make(const nlohmann::ordered_json& desc, const std::string& name) {
        const std::string json = dir / (name + ".json");
        const std::string db = dir / (name + ".mdb");
        WriteFile(json, desc.dump());
        ChildProcess writer({kMkdb, json, db});
        EXPECT_EQ(writer.Wait(), 0) << writer.Err();
        return db;
    }
    const std::string kMkdb = std::string(MORVANE_BINARY_DIR) + "/bin/morvane-mkdb";
    ScratchDir dir;
    std::string out = dir.Path();
    nlohmann::ordered_json description;
};

TEST_F(OwnDatabase, CheckNamesTheConstantThatChanged) {
    const std::string before = Make(description, "before");
    description["tables"][0]["columns"].push_back({{"name", "dtmCreated"}, {"type", "DateTime"}});
    const std::string after = Make(description, "after");

    ASSERT_EQ(RunGen({"-q", before, out}).status, 0);
    const std::string tables = ReadFile(dir / "modDbTblDefs.bas");
    EXPECT_NE(tables.find("Public Const TDEF_Customer_strName"), std::string::npos);
    EXPECT_NE(tables.find("Public Enum gt_Color\r\n  Red = 1\r\n  Green = 2\r\nEnd Enum\r\n"), std::string::npos);
    EXPECT_EQ(RunGen({"--check", before, out}).status, 0);

    const Finished stale = RunGen({"--check", after, out});
    EXPECT_EQ(stale.status, 1) << stale.err;
    EXPECT_NE(stale.out.find("\n+Public Const TDEF_Customer_dtmCreated "), std::string::npos) << stale.out;
    EXPECT_EQ(Count(stale.out, "\n+Public"), 1u) << "only the new constant: " << stale.out;
    EXPECT_EQ(Count(stale.out, "\n-"), 0u) << stale.out;
    EXPECT_NE(stale.out.find("modDbQryDefs.bas is up to date"), std::string::npos) << stale.out;
    EXPECT_EQ(ReadFile(dir / "modDbTblDefs.bas"), tables) << "--check writes nothing";

    ASSERT_EQ(RunGen({"-q", after, out}).status, 0);
    EXPECT_EQ(ReadFile(dir / "modDbTblDefs.basbak0"), tables);
    EXPECT_EQ(RunGen({"--check", after, out}).status, 0);
}

TEST_F(OwnDatabase, SchemaTellsWhyATableIsNoTypeTable) {
    const Finished run = RunGen({"--schema", Make(description, "customers")});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto report = nlohmann::json::parse(run.out);
    std::map<std::string, nlohmann::json> tables;
    for (const auto& t : report["tables"]) tables[t["name"]] = t;
    ASSERT_EQ(tables.count("tblColor"), 1u);
    EXPECT_EQ(tables["tblColor"]["typeTable"]["is"], true);
    EXPECT_EQ(tables["tblSize"]["typeTable"]["missing"], nlohmann::json::array({"name field"}));
    EXPECT_EQ(tables["tblCustomer"]["typeTable"]["missing"],
              nlohmann::json::array({"description", "id field", "name field"}));
    EXPECT_EQ(tables["tblCustomer"]["qualifies"], true);
    EXPECT_EQ(tables["Notes"]["qualifies"], false);

    bool described = false;
    for (const auto& p : tables["tblColor"]["properties"]) {
        if (p["name"] == "Description") described = p["value"] == "TypeTable of colours";
    }
    EXPECT_TRUE(described) << tables["tblColor"]["properties"].dump();
    std::vector<std::string> fields;
    for (const auto& f : tables["tblColor"]["fields"]) fields.push_back(f["name"]);
    EXPECT_EQ(fields, (std::vector<std::string>{"lngId", "strType"}));

    ASSERT_EQ(report["queries"].size(), 1u);
    const auto& query = report["queries"][0];
    EXPECT_EQ(query["name"], "qryCustomerByName");
    EXPECT_EQ(query["qualifies"], true);
    EXPECT_EQ(query["fields"].size(), 2u);
    ASSERT_EQ(query["parameters"].size(), 1u);
    EXPECT_NE(query["parameters"][0]["name"].get<std::string>().find("Wanted Name"), std::string::npos);
}

// Each warning once on standard error, as a warning line without -v and as its trace line with
// it, none with -q; counted in the line of its module; the exit status stays 0.
TEST_F(OwnDatabase, WarningsArePrintedOnceAndCounted) {
    nlohmann::ordered_json desc = nlohmann::ordered_json::parse(R"({"tables": [
        {"name": "tblEmpty", "properties": {"Description": "TypeTable without records"},
         "columns": [{"name": "lngId", "type": "Long"}, {"name": "strType", "type": "Text", "size": 20}]},
        {"name": "tblSize", "properties": {"Description": "TypeTable of sizes"},
         "columns": [{"name": "lngId", "type": "Double"}, {"name": "strType", "type": "Text", "size": 20}],
         "rows": [[1, "Small"], [1.5, "Medium"], [3, "Large"]]}]})");
    const std::string db = Make(desc, "doubtful");
    const std::string emptyWarning =
        "Table tblEmpty: the enumeration gt_Empty has no member (no record gives a name and a whole-number id); a "
        "comment stands in its place";
    const std::string idWarning =
        "Table tblSize, record 2 (Medium): its id 1.5 is no whole number within a Long (-2147483648 to "
        "2147483647); the record is left out";

    const Finished normal = RunGen({db, out});
    EXPECT_EQ(normal.status, 0) << normal.err;
    EXPECT_EQ(normal.err, "morvane-gen: warning: " + emptyWarning + "\nmorvane-gen: warning: " + idWarning + "\n");
    EXPECT_NE(normal.out.find("\nmodDbTblDefs.bas: 2 tables, 1 enumeration, 2 warnings (2 of 4 tables left out: "
                              "system objects)\n"),
              std::string::npos)
        << normal.out;
    EXPECT_NE(normal.out.find("\nmodDbQryDefs.bas: 0 queries\n"), std::string::npos) << normal.out;
    const std::string tables = ReadFile(dir / "modDbTblDefs.bas");
    EXPECT_NE(tables.find("\r\n' gt_Empty: no Enum, as no record gives a member\r\n"), std::string::npos);
    EXPECT_NE(tables.find("Public Enum gt_Size\r\n  Small = 1\r\n  Large = 3\r\nEnd Enum\r\n"), std::string::npos);

    const Finished quiet = RunGen({"-q", db, out});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");

    const Finished verbose = RunGen({"-v", db, out});
    EXPECT_EQ(verbose.status, 0);
    EXPECT_EQ(Count(verbose.err, "morvane-gen: warning:"), 0u) << verbose.err;
    EXPECT_EQ(Count(verbose.err, "Warn:"), 2u) << verbose.err;
    EXPECT_EQ(Count(verbose.err, emptyWarning), 1u) << verbose.err;
    EXPECT_EQ(Count(verbose.err, idWarning), 1u) << verbose.err;
}

// An empty prefix, from the options or from morvane.ini, lets every user table and query
// qualify with its whole name as the stem.
TEST_F(OwnDatabase, AnEmptyPrefixTakesEveryUserObjectWhole) {
    const std::string db = Make(description, "customers");
    const Finished run = RunGen({"--table-prefix", "", "--query-prefix=", db, out});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string tables = ReadFile(dir / "modDbTblDefs.bas");
    EXPECT_NE(tables.find("Public Const TDEF_tblCustomer "), std::string::npos) << tables;
    EXPECT_NE(tables.find("Public Const TDEF_Notes "), std::string::npos) << tables;
    EXPECT_NE(tables.find("Public Enum gt_tblColor\r\n"), std::string::npos) << tables;
    EXPECT_EQ(tables.find("MSys"), std::string::npos);
    EXPECT_NE(ReadFile(dir / "modDbQryDefs.bas").find("Public Const QDEF_qryCustomerByName "), std::string::npos);

    WriteFile(dir / "morvane.ini", "[prefixes]\ntable=\n");
    const Finished fromIni = RunGen({"-q", db, out});
    ASSERT_EQ(fromIni.status, 0) << fromIni.err;
    EXPECT_EQ(ReadFile(dir / "modDbTblDefs.bas").substr(tables.find("\r\n'****")),
              tables.substr(tables.find("\r\n'****")));
}

// The hidden table that holds a multi-valued field's values is flagged a system object in the
// catalog: an empty prefix never takes it.
TEST(MorvaneGenProcess, AnEmptyPrefixLeavesTheEnginesHiddenTablesOut) {
    ScratchDir dir;
    const Finished run = RunGen({"--table-prefix=", kFixtures + "/jackcess/testEmoticonsV2010.accdb", dir.Path()});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string tables = ReadFile(dir / "modDbTblDefs.bas");
    EXPECT_NE(tables.find("Public Const TDEF_data "), std::string::npos) << tables;
    EXPECT_EQ(tables.find("f_12D7448B56564D8AAE333BCC9B3718E5_Data"), std::string::npos) << tables;
    EXPECT_NE(run.out.find("modDbTblDefs.bas: 1 table, 0 enumerations (21 of 22 tables left out: system objects)"),
              std::string::npos)
        << run.out;

    // The hidden queries of forms (~sq_...) carry the system flag: none of them qualifies.
    const Finished forms = RunGen({"--query-prefix=", kFixtures + "/jackcess/odbcLinkerTestV2007.accdb", dir.Path()});
    ASSERT_EQ(forms.status, 0) << forms.err;
    EXPECT_NE(forms.out.find("modDbQryDefs.bas: 0 queries (56 of 56 queries left out: system objects)"),
              std::string::npos)
        << forms.out;
}

TEST(InterruptFlagDeathTest, ASecondStopSignalEndsTheProgramAtOnce) {
    for (const auto& [signal, status] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}, std::pair{SIGHUP, 129}}) {
        EXPECT_EXIT(
            {
                InterruptFlag::Install();
                std::raise(signal);
                if (InterruptFlag::Flag().load() != signal) std::_Exit(1);
                std::raise(signal);
                std::_Exit(2);  // not reached
            },
            ::testing::ExitedWithCode(status), "");
    }
}

// The signal comes after the question was written and before the wait begins: the wait must
// still end (a plain read would wait for an answer that never comes).
TEST(InterruptFlagDeathTest, AStopSignalRightBeforeTheQuestionWaitsEndsTheWait) {
    EXPECT_EXIT(
        {
            ::alarm(20);  // a guard only: a lost signal would wait forever
            InterruptFlag::Install();
            std::ostringstream out;
            std::ostringstream err;
            Console console(out, err, true);
            int answers[2];
            if (::pipe(answers) != 0) std::_Exit(3);  // the writing end stays open: no answer, no end
            TerminalPrompt prompt(console, true, answers[0], &InterruptFlag::Flag());
            prompt.BeforeWait = [] { std::raise(SIGTERM); };
            const int answer = prompt.AbortRetryIgnore(u"File x is locked!", u"Morvane");
            std::_Exit(answer == kVbAbort && InterruptFlag::Flag().load() == SIGTERM ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace morvane
