// How morvane-gen is given a database password, in this process on the in-memory schema source
// that demands one: --password-file, MORVANE_PASSWORD, the question on a terminal (here a pipe
// the test types into), and what none of them may do: show the password anywhere, or touch a
// module before the database has opened.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <sstream>

#include <unistd.h>

#include "cli/CliOptions.h"
#include "cli/CommandLineRun.h"
#include "cli/Console.h"
#include "cli/PasswordSource.h"
#include "CliTestFiles.h"
#include "support/MemorySchema.h"
#include "support/RecordingDebug.h"

namespace morvane {
namespace {

using clitest::Exists;
using clitest::ReadFile;
using clitest::WriteFile;
using testkit::MemoryDatabase;
using testkit::MemoryEngine;

// Found nowhere by chance: not in a module, a message, a path or a trace.
constexpr const char* kSecret = "Zq7-pwui-\xC3\xA9-41x";

class PasswordTest : public ::testing::Test {
protected:
    void SetUp() override {
        DbgInit(traces, u"cli_tests", false, false);
        db->AddTable(u"tblCustomer").AddField(u"strName");
        db->AddQuery(u"qryCustomers").AddField(u"strName");
        // A linked table whose Connect string holds the password too: --schema must mask it.
        db->AddTable(u"tblLinked").AddProperty(u"Connect", Utf8ToText(std::string(";DATABASE=b.mdb;PWD=") + kSecret));
        engine->Password = kSecret;
        WriteFile(dbPath, "stands for the database; the in-memory engine opens any path");
        context.Engine = engine;
        context.Con = &console;
        context.Interrupted = &interrupted;
    }
    void TearDown() override {
        DbgReset();
        if (typing[0] >= 0) ::close(typing[0]);
    }

    int Run(std::vector<std::string> args) {
        out.str({});
        err.str({});
        return RunMorvaneGen(args, context);
    }
    // The terminal's answers to the password question, typed ahead.
    void Type(const std::string& lines) {
        ASSERT_EQ(clitest::MakePipe(typing), 0);
        ASSERT_EQ(::write(typing[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
        ::close(typing[1]);
        context.Interactive = true;
        context.PromptInput = typing[0];
    }
    void FromEnvironment(const std::string& value) {
        context.TakePasswordVariable = [value] { return Secret::FromUtf8(value); };
    }
    // Every file in the directory with its bytes.
    std::map<std::string, std::string> Directory() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            files[entry.path().filename().string()] = ReadFile(entry.path().string());
        }
        return files;
    }
    // Where the password must never show: standard output and error, every trace.
    void ExpectNotShown(const std::string& what) {
        EXPECT_EQ(out.str().find("Zq7"), std::string::npos) << what << "\n" << out.str();
        EXPECT_EQ(err.str().find("Zq7"), std::string::npos) << what << "\n" << err.str();
        for (const auto& call : traces->Calls) {
            const std::string line =
                TextToUtf8(call.Function + u" " + call.Message + u" " + call.ErrAtCall.Description);
            EXPECT_EQ(line.find("Zq7"), std::string::npos) << what << ": " << line;
        }
        for (const auto& [name, bytes] : Directory()) {
            if (name == "pw.txt") continue;
            EXPECT_EQ(bytes.find("Zq7"), std::string::npos) << what << ": " << name;
        }
    }

    clitest::ScratchDir scratch;
    std::string dbPath = scratch / "db.mdb";
    std::string dir = scratch.Path();
    std::string tblPath = clitest::InDirectory(dir, "modDbTblDefs.bas");
    std::shared_ptr<testkit::RecordingDebug> traces = std::make_shared<testkit::RecordingDebug>();
    std::shared_ptr<MemoryDatabase> db = std::make_shared<MemoryDatabase>();
    std::shared_ptr<MemoryEngine> engine = std::make_shared<MemoryEngine>(db);
    std::ostringstream out;
    std::ostringstream err;
    Console console{out, err, false};
    std::atomic<int> interrupted{0};
    CliContext context;
    int typing[2] = {-1, -1};
};

TEST_F(PasswordTest, TheFirstLineOfThePasswordFileOpensTheDatabase) {
    const std::string file = scratch / "pw.txt";
    for (const std::string& content : {std::string(kSecret) + "\r\nsecond line\n", std::string(kSecret)}) {
        WriteFile(file, content);
        engine->GivenPasswords.clear();
        ASSERT_EQ(Run({"--password-file", file, dbPath, dir}), cliexit::Written) << err.str();
        EXPECT_EQ(engine->GivenPasswords, std::vector<std::string>{kSecret}) << "opened once, with the password";
        EXPECT_NE(ReadFile(tblPath).find("TDEF_Customer"), std::string::npos);
    }
    // The file wins over the variable.
    FromEnvironment("wrong");
    EXPECT_EQ(Run({"--password-file=" + file, "-q", dbPath, dir}), cliexit::Written) << err.str();
}

TEST_F(PasswordTest, APasswordFileThatCannotBeReadIsAUsageErrorNamingIt) {
    const std::string missing = scratch / "missing.txt";
    EXPECT_EQ(Run({"--password-file", missing, dbPath, dir}), cliexit::Usage);
    EXPECT_EQ(err.str().rfind("morvane-gen: " + missing + ": cannot be read: ", 0), 0u) << err.str();
    EXPECT_EQ(Run({"--password-file", dir, dbPath, dir}), cliexit::Usage);
    EXPECT_NE(err.str().find(dir + ": is a directory"), std::string::npos) << err.str();
    EXPECT_TRUE(engine->OpenedPaths.empty()) << "nothing was opened";
}

TEST_F(PasswordTest, TheVariableGivesThePasswordAndAWrongOneIsNeverAskedAgain) {
    FromEnvironment(kSecret);
    ASSERT_EQ(Run({dbPath, dir}), cliexit::Written) << err.str();

    FromEnvironment("Zq7-wrong");
    Type(std::string(kSecret) + "\n");  // a terminal is there, but a given password is not asked again
    EXPECT_EQ(Run({dbPath, dir}), cliexit::DatabaseNotOpened);
    EXPECT_EQ(err.str(), "morvane-gen: " + dbPath + ": Not a valid password. (error 3031)\n");
    ExpectNotShown("a wrong password from the variable");
}

TEST_F(PasswordTest, OnATerminalThePasswordIsAskedOnlyWhenTheDatabaseNeedsOne) {
    engine->Password.clear();
    Type(std::string(kSecret) + "\n");
    ASSERT_EQ(Run({dbPath, dir}), cliexit::Written) << err.str();
    EXPECT_EQ(err.str().find("Password"), std::string::npos) << "a database without a password asks nothing";

    engine->Password = kSecret;
    engine->GivenPasswords.clear();
    ::close(typing[0]);
    Type("Zq7-first-try\n" + std::string(kSecret) + "\n");
    ASSERT_EQ(Run({dbPath, dir}), cliexit::Written) << err.str();
    const std::string question = "Password for " + dbPath + ": ";
    EXPECT_EQ(err.str(), question + "\n" + "Not a valid password.\n" + question + "\n");
    EXPECT_EQ(engine->GivenPasswords, (std::vector<std::string>{"", "Zq7-first-try", kSecret}));
    ExpectNotShown("typed on the terminal");
}

TEST_F(PasswordTest, WithoutAPasswordToGiveTheOpenFailsWith3031) {
    struct Case {
        const char* What;
        std::vector<std::string> Options;
        const char* Typed;  // nullptr: no terminal
        int Questions;
    };
    const Case cases[] = {
        {"no terminal", {}, nullptr, 0},
        {"--no-prompt on a terminal", {"--no-prompt"}, "Zq7-typed\n", 0},
        {"an empty line", {}, "\n", 1},
        {"the end of input", {}, "", 1},
        {"three wrong passwords", {}, "Zq7-a\nZq7-b\nZq7-c\nZq7-d\n", PasswordSource::kMaxQuestions},
    };
    WriteFile(tblPath, "the old table module");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        context.Interactive = false;
        if (typing[0] >= 0) ::close(typing[0]);
        typing[0] = -1;
        if (c.Typed != nullptr) Type(c.Typed);
        std::vector<std::string> args = c.Options;
        args.insert(args.end(), {dbPath, dir});
        const auto before = Directory();
        EXPECT_EQ(Run(args), cliexit::DatabaseNotOpened);
        std::size_t asked = 0;
        for (std::size_t at = err.str().find("Password for "); at != std::string::npos;
             at = err.str().find("Password for ", at + 1))
            ++asked;
        EXPECT_EQ(asked, static_cast<std::size_t>(c.Questions)) << err.str();
        EXPECT_NE(err.str().find("Not a valid password. (error 3031)"), std::string::npos) << err.str();
        EXPECT_EQ(Directory(), before) << "no module moved aside or written";
        ExpectNotShown(c.What);
    }
}

// The open comes first: at every open (and so at every question between them) no module has
// been moved aside or begun.
TEST_F(PasswordTest, NothingIsWrittenBeforeThePasswordIsKnownToBeRight) {
    WriteFile(tblPath, "the old table module");
    const auto before = Directory();
    Type("Zq7-wrong\n" + std::string(kSecret) + "\n");
    int waits = 0;
    bool untouched = true;
    engine->OnOpen = [&] {
        ++waits;
        untouched = untouched && Directory() == before;
    };
    ASSERT_EQ(Run({dbPath, dir}), cliexit::Written) << err.str();
    EXPECT_EQ(waits, 3) << "three opens: none, the wrong password, the right one";
    EXPECT_TRUE(untouched) << "every open came before any file work";
    EXPECT_EQ(ReadFile(tblPath + "bak0"), "the old table module");
}

TEST_F(PasswordTest, EveryModeKeepsThePasswordOutOfEveryOutput) {
    const std::string file = scratch / "pw.txt";
    WriteFile(file, kSecret);
    const std::vector<std::vector<std::string>> modes = {
        {dbPath, dir},
        {"-v", dbPath, dir},
        {"-q", dbPath, dir},
        {"--check", dbPath, dir},
        {"--check", "-v", dbPath, dir},
        {"--schema", dbPath},
        {"--schema", "-v", dbPath},
    };
    for (const auto& mode : modes) {
        for (const char* source : {"file", "variable", "terminal"}) {
            std::vector<std::string> args = mode;
            context.TakePasswordVariable = nullptr;
            context.Interactive = false;
            if (source == std::string("file")) args.insert(args.begin(), {"--password-file", file});
            if (source == std::string("variable")) FromEnvironment(kSecret);
            if (source == std::string("terminal")) {
                if (typing[0] >= 0) ::close(typing[0]);
                Type(std::string(kSecret) + "\n");
            }
            const int status = Run(args);
            std::string what = source;
            for (const std::string& arg : mode) what += " " + arg;
            EXPECT_TRUE(status == cliexit::Written || status == cliexit::Differences) << what << " " << err.str();
            ExpectNotShown(what);
        }
    }
    // --schema masked the linked table's password, so the report above did not show it.
    EXPECT_GT(engine->GivenPasswords.size(), 20u);
}

TEST(PasswordOptions, NoOptionTakesThePasswordItselfAndNoErrorShowsAValue) {
    struct Case {
        std::vector<std::string> Args;
        const char* ErrorHolds;
    };
    const Case cases[] = {
        {{"--password", "Zq7-argv", "db"}, "no option --password"},
        {{"--password=Zq7-argv", "db"}, "no option --password"},
        {{"--pwd=Zq7-argv", "db"}, "no option --pwd"},
        {{"--pasword=Zq7-argv", "db"}, "unknown option '--pasword'"},
        {{"--password-file", "", "db"}, "--password-file is empty"},
        {{"db", "--password-file"}, "'--password-file' needs a value"},
    };
    for (const Case& c : cases) {
        const CliParseResult parsed = ParseCliOptions(c.Args);
        EXPECT_FALSE(parsed.Options) << c.Args[0];
        EXPECT_NE(parsed.Error.find(c.ErrorHolds), std::string::npos) << parsed.Error;
        EXPECT_EQ(parsed.Error.find("Zq7"), std::string::npos) << parsed.Error;
    }
    const CliParseResult parsed = ParseCliOptions({"--no-prompt", "--password-file=p.txt", "--schema", "db"});
    ASSERT_TRUE(parsed.Options) << parsed.Error;
    EXPECT_EQ(parsed.Options->PasswordFile, "p.txt");
    EXPECT_TRUE(parsed.Options->NoPrompt);
}

}  // namespace
}  // namespace morvane
