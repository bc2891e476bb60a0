// morvane-gen.exe as another process under Windows: modules and backups, --check, a module held
// by another process, a missing database, a UTF-16 argument and the end by Ctrl-C. The program
// reads a real database in its own process.

#include <gtest/gtest.h>

#include "platform/win32/Win32.h"

#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "support/win32/HelperProcess.h"
#include "text/Text.h"
#include "support/SharedFixtures.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;

fs::path SelfPath() {
    std::wstring self(MAX_PATH * 4, L'\0');
    self.resize(::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    return fs::path(self);
}

fs::path Program() { return SelfPath().parent_path() / L"morvane-gen.exe"; }

std::wstring Quoted(const std::wstring& word) { return L"\"" + word + L"\""; }

std::string ReadAvailable(HANDLE h) {
    std::string text;
    char buffer[4096];
    DWORD available = 0;
    while (::PeekNamedPipe(h, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
        DWORD got = 0;
        if (!::ReadFile(h, buffer, sizeof buffer, &got, nullptr) || got == 0) break;
        text.append(buffer, got);
    }
    return text;
}

std::string ReadFileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Ran {
    DWORD Status = 0;
    std::string Out;
    std::string Err;
};

// A started morvane-gen.exe, its output and error on pipes, its input empty (no console); or,
// onConsole, with the console of this test as its standard streams.
class GenRun {
public:
    explicit GenRun(const std::vector<std::wstring>& args, bool onConsole = false) {
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE outWrite = nullptr, errWrite = nullptr;
        // Room for all the program writes in these tests, read once it has ended.
        ::CreatePipe(&mOut, &outWrite, &inherit, 1 << 20);
        ::CreatePipe(&mErr, &errWrite, &inherit, 1 << 20);
        ::SetHandleInformation(mOut, HANDLE_FLAG_INHERIT, 0);
        ::SetHandleInformation(mErr, HANDLE_FLAG_INHERIT, 0);
        const HANDLE nul = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                         OPEN_EXISTING, 0, nullptr);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = onConsole ? 0 : STARTF_USESTDHANDLES;
        startup.hStdInput = nul;
        startup.hStdOutput = outWrite;
        startup.hStdError = errWrite;
        std::wstring line = Quoted(Program().wstring());
        for (const auto& a : args) line += L" " + Quoted(a);
        mStarted = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                    &mProcess) != 0;
        ::CloseHandle(outWrite);
        ::CloseHandle(errWrite);
        ::CloseHandle(nul);
    }
    ~GenRun() {
        if (mStarted) {
            ::TerminateProcess(mProcess.hProcess, 1);
            ::WaitForSingleObject(mProcess.hProcess, INFINITE);
            ::CloseHandle(mProcess.hThread);
            ::CloseHandle(mProcess.hProcess);
        }
        ::CloseHandle(mOut);
        ::CloseHandle(mErr);
    }
    GenRun(const GenRun&) = delete;
    GenRun& operator=(const GenRun&) = delete;

    [[nodiscard]] bool Started() const { return mStarted; }
    [[nodiscard]] DWORD Pid() const { return mProcess.dwProcessId; }

    // Waits for the program's end, then takes what it wrote (the pipes hold it all). Not
    // read to their ends: a process the program started (Wine's console host) may hold them.
    Ran Finish() {
        Ran ran;
        ::WaitForSingleObject(mProcess.hProcess, INFINITE);
        ::GetExitCodeProcess(mProcess.hProcess, &ran.Status);
        ran.Err = ReadAvailable(mErr);
        ran.Out = ReadAvailable(mOut);
        return ran;
    }

private:
    bool mStarted = false;
    PROCESS_INFORMATION mProcess{};
    HANDLE mOut = nullptr;
    HANDLE mErr = nullptr;
};

BOOL WINAPI IgnoreControl(DWORD) { return TRUE; }

Ran RunGen(const std::vector<std::wstring>& args) {
    GenRun run(args);
    EXPECT_TRUE(run.Started());
    return run.Finish();
}

class MorvaneGenWin32 : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy_file(fs::path(MORVANE_ACCESS_FIXTURES) / "jackcess/queryTestV2000.mdb", dir.Path("app.mdb"));
        out = fs::path(dir.Path("out"));
        fs::create_directory(out);
    }
    testkit::TempDir dir;
    fs::path out;
    [[nodiscard]] std::wstring Database() const { return fs::path(dir.Path("app.mdb")).wstring(); }
    [[nodiscard]] fs::path Module(const wchar_t* name) const { return out / name; }
};

TEST_F(MorvaneGenWin32, WritesBothModulesThenBacksThemUpAndChecks) {
    Ran first = RunGen({Database(), out.wstring()});
    ASSERT_EQ(first.Status, 0u) << first.Err;
    const std::string tbl = ReadFileBytes(Module(L"modDbTblDefs.bas"));
    EXPECT_EQ(tbl.rfind("Attribute VB_Name = \"modDbTblDefs\"\r\n", 0), 0u) << "CR LF lines, as written";
    EXPECT_TRUE(fs::exists(Module(L"modDbQryDefs.bas")));
    // The module paths are joined with the system's separator.
    const std::string joined = TextToUtf8(out.u16string()) + "\\modDbTblDefs.bas";
    EXPECT_NE(first.Out.find("Wrote " + joined), std::string::npos) << first.Out;

    Ran second = RunGen({Database(), out.wstring()});
    ASSERT_EQ(second.Status, 0u) << second.Err;
    EXPECT_EQ(ReadFileBytes(Module(L"modDbTblDefs.basbak0")), tbl);
    EXPECT_TRUE(fs::exists(Module(L"modDbQryDefs.basbak0")));
    EXPECT_NE(second.Out.find("Saved " + joined + " as " + joined + "bak0"), std::string::npos) << second.Out;

    EXPECT_EQ(RunGen({L"--check", Database(), out.wstring()}).Status, 0u);
    std::ofstream(Module(L"modDbQryDefs.bas"), std::ios::binary | std::ios::app) << "Public Const QDEF_Stale = 1\r\n";
    const Ran stale = RunGen({L"--check", Database(), out.wstring()});
    EXPECT_EQ(stale.Status, 1u);
    EXPECT_NE(stale.Out.find("-Public Const QDEF_Stale = 1"), std::string::npos) << stale.Out;
    EXPECT_FALSE(fs::exists(Module(L"modDbTblDefs.basbak1"))) << "--check writes nothing";
}

TEST_F(MorvaneGenWin32, AModuleHeldByAnotherProcessIsAbortedWithoutAConsole) {
    std::ofstream(Module(L"modDbQryDefs.bas"), std::ios::binary) << "the old query module";
    const testkit::HelperProcess holder(
        {L"hold", Module(L"modDbQryDefs.bas").wstring(), fs::path(dir.Path("held")).wstring()},
        fs::path(dir.Path("held")));
    const Ran ran = RunGen({Database(), out.wstring()});
    EXPECT_EQ(ran.Status, 4u);
    const std::string path = TextToUtf8(out.u16string()) + "\\modDbQryDefs.bas";
    EXPECT_EQ(ran.Err, "morvane-gen: " + path +
                           ": the file is locked (error 70); aborted, as there is no terminal to ask for Retry\r\n")
        << "text mode: CR LF when redirected";
    EXPECT_TRUE(fs::exists(Module(L"modDbTblDefs.bas"))) << "the table module was written before";
}

TEST_F(MorvaneGenWin32, AMissingDatabaseExits3NamingIt) {
    const std::wstring missing = fs::path(dir.Path("absent.mdb")).wstring();
    const Ran ran = RunGen({missing, out.wstring()});
    EXPECT_EQ(ran.Status, 3u);
    EXPECT_EQ(ran.Err, "morvane-gen: " + TextToUtf8(fs::path(missing).u16string()) + ": no such file\r\n");
}

TEST_F(MorvaneGenWin32, ArgumentsArriveAsUtf16) {
    // A name outside any single-byte code page: the argument must reach the program whole.
    const fs::path unusual = fs::path(dir.Path("")) / L"Stra\u00DFe \u0416\u6F22.mdb";
    fs::copy_file(fs::path(dir.Path("app.mdb")), unusual);
    const fs::path target = fs::path(dir.Path("")) / L"\u00E9t\u00E9";
    fs::create_directory(target);
    const Ran ran = RunGen({unusual.wstring(), target.wstring()});
    ASSERT_EQ(ran.Status, 0u) << ran.Err;
    EXPECT_TRUE(fs::exists(target / L"modDbTblDefs.bas"));
    EXPECT_NE(ran.Out.find(TextToUtf8((target / L"modDbTblDefs.bas").u16string())), std::string::npos)
        << "UTF-8 when redirected: " << ran.Out;
}

// The password from MORVANE_PASSWORD opens a protected database; a wrong one from
// --password-file gives 3031, writes nothing and is never shown.
TEST_F(MorvaneGenWin32, APasswordOpensTheProtectedDatabaseAndIsNeverShown) {
    MORVANE_NEEDS_ACCESS_FIXTURES();
    const std::wstring protectedDb =
        fs::path(std::string(MORVANE_ACCESS_FIXTURES) + "/mdb-reader/V2000-with-password.mdb").wstring();
    if (!fs::exists(protectedDb)) GTEST_SKIP() << "the shared fixtures are not there";
    ::SetEnvironmentVariableA("MORVANE_PASSWORD", "password");
    const Ran fromVariable = RunGen({protectedDb, out.wstring()});
    ::SetEnvironmentVariableA("MORVANE_PASSWORD", nullptr);
    EXPECT_EQ(fromVariable.Status, 0u) << fromVariable.Err;
    EXPECT_TRUE(fs::exists(Module(L"modDbTblDefs.bas")));

    dir.WriteFile("pw.txt", "Zq7-win-wrong\r\n");
    fs::remove_all(out);
    fs::create_directory(out);
    const Ran wrong = RunGen({L"--password-file", fs::path(dir.Path("pw.txt")).wstring(), protectedDb, out.wstring()});
    EXPECT_EQ(wrong.Status, 3u);
    EXPECT_NE(wrong.Err.find("Not a valid password. (error 3031)"), std::string::npos) << wrong.Err;
    EXPECT_EQ((wrong.Out + wrong.Err).find("Zq7"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(out)) << "nothing written";
}

TEST_F(MorvaneGenWin32, ASecondCtrlCEndsTheProgramAtOnceWith130) {
    // The query module is held by another process and the program runs on this test's
    // console: once it has written the table module, it asks Abort/Retry/Ignore and waits for
    // an answer that never comes. The first Ctrl-C asks the run to stop, the second ends the
    // program whatever it waits for. The program shares the console with this test, which
    // sends the events to every process of it (Wine delivers Ctrl-C that way; its
    // GenerateConsoleCtrlEvent refuses Ctrl-Break).
    std::ofstream(Module(L"modDbQryDefs.bas"), std::ios::binary) << "the old query module";
    const testkit::HelperProcess holder(
        {L"hold", Module(L"modDbQryDefs.bas").wstring(), fs::path(dir.Path("held")).wstring()},
        fs::path(dir.Path("held")));
    ::FreeConsole();
    ASSERT_TRUE(::AllocConsole()) << "error " << ::GetLastError();
    ::SetConsoleCtrlHandler(IgnoreControl, TRUE);  // the events are not for this test
    GenRun run({Database(), out.wstring()}, true);
    ASSERT_TRUE(run.Started());
    // The table module is written after the program's handlers are in place, and before it
    // waits at the question.
    for (int i = 0; i < 6000 && !fs::exists(Module(L"modDbTblDefs.bas")); ++i) ::Sleep(10);
    ASSERT_TRUE(fs::exists(Module(L"modDbTblDefs.bas"))) << "the program wrote no table module";
    EXPECT_TRUE(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << "error " << ::GetLastError();
    EXPECT_TRUE(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << "error " << ::GetLastError();
    const Ran ran = run.Finish();
    ::SetConsoleCtrlHandler(IgnoreControl, FALSE);
    ::FreeConsole();
    EXPECT_EQ(ran.Status, 130u) << ran.Err;
}

}  // namespace
}  // namespace morvane
