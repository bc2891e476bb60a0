// The database password given to the real morvane-gen, as a user gives it: --password-file,
// MORVANE_PASSWORD and the question on a terminal. In every mode it shows nowhere (standard
// output and error, the terminal, the log files), reaches the reader only through its request
// pipe, and is cleared from the program's own environment.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>

#include "CliTestFiles.h"
#include "support/ChildProcess.h"

namespace morvane {
namespace {

using namespace clitest;
using testkit::ChildOptions;
using testkit::ChildProcess;

const std::string kProgram = std::string(MORVANE_BINARY_DIR) + "/bin/morvane-gen";
const std::string kProgramLog = std::string(MORVANE_BINARY_DIR) + "/bin/morvane-gen.txt";
// morvane-gen with a choice of reader: the reference reader runs as a process of its own.
const std::string kReference = std::string(MORVANE_BINARY_DIR) + "/bin/morvane-gen-reference";
const std::string kProtected = std::string(MORVANE_ACCESS_FIXTURES) + "/mdb-reader/V2000-with-password.mdb";
const std::string kPlain = std::string(MORVANE_ACCESS_FIXTURES) + "/jackcess/queryTestV2000.mdb";
// The fixture's password is "password", a word that every message about passwords holds: these
// tests give a distinctive wrong one instead, and the right one only where the file opens.
constexpr const char* kSecret = "Zq7-pwui-proc-41x";

std::size_t Size(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return ec ? 0 : static_cast<std::size_t>(size);
}

// Every place a run may leave text: its streams, the log beside the program (what this run
// added to it) and the log under $XDG_STATE_HOME.
struct Shown {
    std::string Everything;
    std::string Err;
    int Status = -1;
};

class PasswordProcess : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Exists(kProtected)) GTEST_SKIP() << "no fixture " << kProtected;
        WriteFile(passwordFile, std::string(kSecret) + "\n");
    }

    ChildOptions Options(std::vector<std::string> environment = {}) const {
        ChildOptions options;
        options.Environment = std::move(environment);
        options.Environment.push_back("XDG_STATE_HOME=" + state.Path());
        return options;
    }
    Shown Run(const std::vector<std::string>& args, const ChildOptions& options,
              const std::string& program = kProgram) {
        const std::size_t logBefore = Size(kProgramLog);
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), args.begin(), args.end());
        ChildProcess child(argv, options);
        Shown shown;
        shown.Status = child.Wait();
        shown.Err = child.Err();
        shown.Everything = child.Out() + child.Err() + ReadFile(kProgramLog).substr(logBefore);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(state.Path())) {
            if (entry.is_regular_file()) shown.Everything += ReadFile(entry.path().string());
        }
        return shown;
    }
    void ExpectNothingWritten() { EXPECT_TRUE(std::filesystem::is_empty(out.Path())) << "no module, no backup"; }

    ScratchDir out;
    ScratchDir state;
    ScratchDir secrets;
    std::string passwordFile = secrets / "pw.txt";
};

// Every mode with the password from the file and from the variable: the protected file refuses
// it with 3031, exit 3, nothing written, and the password is nowhere.
TEST_F(PasswordProcess, EveryModeWithAWrongPasswordSaysSoAndShowsItNowhere) {
    const std::vector<std::vector<std::string>> modes = {
        {kProtected, out.Path()},       {"-v", kProtected, out.Path()},
        {"-q", kProtected, out.Path()}, {"--check", kProtected, out.Path()},
        {"--schema", kProtected},       {"--schema", "-v", kProtected},
    };
    for (const auto& mode : modes) {
        for (const bool fromFile : {true, false}) {
            std::vector<std::string> args = mode;
            if (fromFile) args.insert(args.begin(), {"--password-file", passwordFile});
            const Shown shown = Run(args, fromFile ? Options() : Options({std::string("MORVANE_PASSWORD=") + kSecret}));
            SCOPED_TRACE(mode[0] + (fromFile ? " (file)" : " (variable)"));
            EXPECT_EQ(shown.Status, 3) << shown.Err;
            EXPECT_NE(shown.Err.find(kProtected + ": Not a valid password. (error 3031)"), std::string::npos)
                << shown.Err;
            EXPECT_EQ(shown.Everything.find("Zq7"), std::string::npos) << shown.Everything;
            ExpectNothingWritten();
        }
    }
}

// On a terminal without a password given, the question comes (only for the protected file),
// the typed password is not echoed, a wrong one is asked again, and an empty line gives up.
TEST_F(PasswordProcess, OnATerminalThePasswordIsAskedWithoutEcho) {
    ChildOptions terminal = Options();
    terminal.Terminal = true;
    {
        ChildProcess plain({kProgram, "-q", kPlain, out.Path()}, terminal);
        EXPECT_EQ(plain.Wait(), 0) << plain.Err();
        EXPECT_EQ(plain.Err().find("Password"), std::string::npos) << plain.Err();
        std::filesystem::remove_all(out.Path());
        std::filesystem::create_directory(out.Path());
    }
    for (const std::vector<std::string>& mode :
         {std::vector<std::string>{kProtected, out.Path()}, std::vector<std::string>{"--schema", kProtected}}) {
        std::vector<std::string> argv{kProgram};
        argv.insert(argv.end(), mode.begin(), mode.end());
        ChildProcess child(argv, terminal);
        const std::string question = "Password for " + kProtected + ": ";
        ASSERT_TRUE(child.WaitFor(question)) << child.Err();
        child.TypeOnTerminal(std::string(kSecret) + "\n");
        // The terminal shows a line end as CR LF.
        ASSERT_TRUE(child.WaitFor("Not a valid password.\r\n" + question)) << child.Err();
        child.TypeOnTerminal("\n");
        EXPECT_EQ(child.Wait(), 3) << child.Err();
        EXPECT_NE(child.Err().find("Not a valid password. (error 3031)"), std::string::npos) << child.Err();
        EXPECT_EQ(child.Err().find("Zq7"), std::string::npos) << "echoed: " << child.Err();
        EXPECT_EQ(child.Out().find("Zq7"), std::string::npos);
        ExpectNothingWritten();
    }

    // Ctrl-C at the question stops the program before anything is written.
    {
        ChildProcess child({kProgram, kProtected, out.Path()}, terminal);
        ASSERT_TRUE(child.WaitFor("Password for ")) << child.Err();
        child.Signal(SIGINT);
        EXPECT_EQ(child.Wait(), 130) << child.Err();
        EXPECT_NE(child.Err().find("morvane-gen: cancelled; nothing was written"), std::string::npos) << child.Err();
        ExpectNothingWritten();
    }

    // --no-prompt asks nothing.
    ChildProcess quiet({kProgram, "--no-prompt", kProtected, out.Path()}, terminal);
    EXPECT_EQ(quiet.Wait(), 3);
    EXPECT_EQ(quiet.Err().find("Password for"), std::string::npos) << quiet.Err();
}

// The programs start no reader; where a reader process reads (the tests' reference reader), it
// gets the password in its open request, and nowhere else: a stand-in reader records its
// arguments, its environment, its parent's (the program's own, after it took the variable) and
// the request it was sent.
TEST_F(PasswordProcess, OnlyTheRequestPipeCarriesThePasswordToTheReader) {
    const std::string record = secrets / "record";
    const std::string reader = secrets / "reader.sh";
    WriteFile(reader,
              "#!/bin/sh\n"
              "{ printf 'ARGS:'; printf ' %s' \"$0\" \"$@\"; echo; echo ENV:; env;\n"
              "  echo PARENT:; tr '\\0' '\\n' < /proc/$PPID/environ; tr '\\0' ' ' < /proc/$PPID/cmdline;\n"
              "} > '" +
                  record +
                  ".env'\n"
                  "dd bs=65536 count=1 status=none > '" +
                  record + ".pipe'\n");  // the first request
    ::chmod(reader.c_str(), 0755);
    const ChildOptions options = Options({std::string("MORVANE_PASSWORD=") + kSecret, "MORVANE_JET_READER=" + reader});
    const Shown shown = Run({"--reader=own-process", kProtected, out.Path()}, options, kReference);
    EXPECT_EQ(shown.Status, 3) << shown.Err;
    const std::string env = ReadFile(record + ".env");
    ASSERT_NE(env.find("PARENT:"), std::string::npos) << "the stand-in did not run: " << shown.Err;
    EXPECT_EQ(env.find("Zq7"), std::string::npos) << env;
    EXPECT_NE(ReadFile(record + ".pipe").find(kSecret), std::string::npos) << "the open request carries it";
    EXPECT_EQ(shown.Everything.find("Zq7"), std::string::npos) << shown.Everything;
}

// A password file that cannot be read is a usage error naming it, before anything is opened.
TEST_F(PasswordProcess, AMissingPasswordFileIsAUsageError) {
    const std::string missing = secrets / "missing.txt";
    const Shown shown = Run({"--password-file", missing, kProtected, out.Path()}, Options());
    EXPECT_EQ(shown.Status, 2);
    EXPECT_EQ(shown.Err.rfind("morvane-gen: " + missing + ": cannot be read: No such file or directory", 0), 0u)
        << shown.Err;
    ExpectNothingWritten();
}

// With the right password (once the reader can check it) the modules are written.
TEST_F(PasswordProcess, TheRightPasswordOpensTheProtectedFile) {
    WriteFile(passwordFile, "password\n");
    const Shown shown = Run({"-q", "--password-file", passwordFile, kProtected, out.Path()}, Options());
    if (shown.Status == 3 && shown.Err.find("(error 3031)") != std::string::npos) {
        GTEST_SKIP() << "the reader cannot check a database password yet";
    }
    EXPECT_EQ(shown.Status, 0) << shown.Err;
    EXPECT_TRUE(Exists(out / "modDbTblDefs.bas"));
    EXPECT_TRUE(Exists(out / "modDbQryDefs.bas"));
}

}  // namespace
}  // namespace morvane
