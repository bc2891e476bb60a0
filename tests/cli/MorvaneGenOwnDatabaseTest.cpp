// morvane-gen as a child process: what it reads and leaves behind, Ctrl-C in a long run, databases
// of our own written by the Jet writer from a description, and the stop signals that end it at
// once.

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

// A module without its sixteenth line, the time of its generation: two runs a second apart
// differ there and nowhere else.
std::string WithoutTimeLine(std::string module) {
    std::size_t at = 0;
    for (int line = 1; line < 16 && at != std::string::npos; ++line) {
        at = module.find("\r\n", at);
        if (at != std::string::npos) at += 2;
    }
    if (at == std::string::npos) return module;
    const std::size_t end = module.find("\r\n", at);
    module.erase(at, end == std::string::npos ? std::string::npos : end + 2 - at);
    return module;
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
    EXPECT_EQ(WithoutTimeLine(ReadFile(dir / "modDbTblDefs.bas")), WithoutTimeLine(tables));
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
