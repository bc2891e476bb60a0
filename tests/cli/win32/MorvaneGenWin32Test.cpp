// morvane-gen.exe as another process under Windows: modules and backups, --check, a module held
// by another process, a missing database, a UTF-16 argument and the end by Ctrl-C. The
// reader is this test program (started with MORVANE_FAKE_READER set): a database without
// tables or queries, or one whose open never gets an answer.

#include <gtest/gtest.h>

#include "diagnostics/platform/win32/Win32.h"

#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "jet/JetMessages.h"
#include "jet/JetProtocol.h"
#include "jet/platform/ReaderSide.h"
#include "support/TempDir.h"
#include "support/win32/HelperProcess.h"
#include "text/Text.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;

// ---- The fake reader ----

bool ReadExact(char* p, std::size_t n) {
    while (n > 0) {
        const long got = platform::ReadRequestBytes(p, n);
        if (got <= 0) return false;
        p += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

bool NextRequest(std::string& payload) {
    char len[4];
    if (!ReadExact(len, 4)) return false;
    jetwire::Reader r(std::string_view(len, 4));
    payload.resize(r.U32());
    return ReadExact(payload.data(), payload.size());
}

void Answer(const jetwire::Writer& w) {
    const std::string frame = jetwire::Framed(w.Payload());
    (void)platform::WriteAnswerBytes(frame.data(), frame.size());
}

// The password a protected stand-in database opens with.
constexpr const char* kRightPassword = "Zq7-win-right";

// Writes what the reader was given to $MORVANE_FAKE_READER_RECORD: the open request's password,
// then its own arguments and environment, one a line; true when the password is the right one.
bool PasswordAccepted(const std::string& openRequest) {
    std::string password;
    if (const auto decoded = jetwire::DecodeRequest(openRequest)) {
        if (const auto* open = std::get_if<jetwire::OpenRequest>(&*decoded)) password = open->Password.Utf8();
    }
    std::string record = "PASSWORD=" + password + "\nARGS=" + TextToUtf8(Text(
        reinterpret_cast<const char16_t*>(::GetCommandLineW()))) + "\n";
    wchar_t* block = ::GetEnvironmentStringsW();
    for (const wchar_t* e = block; e != nullptr && *e != L'\0'; e += std::wcslen(e) + 1) {
        record += TextToUtf8(Text(reinterpret_cast<const char16_t*>(e))) + "\n";
    }
    ::FreeEnvironmentStringsW(block);
    if (const wchar_t* path = ::_wgetenv(L"MORVANE_FAKE_READER_RECORD")) {
        std::ofstream(fs::path(path), std::ios::binary) << record;
    }
    return password == kRightPassword;
}

[[noreturn]] void RunFakeReader(const std::string& mode) {
    (void)platform::PrepareReaderSide();
    std::string request;
    if (mode == "silent") {
        // Says that the open came (the program is under way, its handlers in place), then
        // never answers.
        NextRequest(request);
        if (const char* name = std::getenv("MORVANE_FAKE_READER_EVENT")) {
            const HANDLE came = ::OpenEventA(EVENT_MODIFY_STATE, FALSE, name);
            if (came != nullptr) ::SetEvent(came);
        }
        ::Sleep(INFINITE);
    }
    // An empty database: the open, a catalog without objects, then "done" to everything.
    NextRequest(request);
    if (mode == "password" && !PasswordAccepted(request)) {
        const std::string frame = jetwire::Framed(jetwire::EncodeFailure(jetwire::FailureKind::Password, "set"));
        (void)platform::WriteAnswerBytes(frame.data(), frame.size());
        std::exit(0);
    }
    jetwire::Writer open;
    open.U8(jetwire::kOk).U8(1);
    Answer(open);
    NextRequest(request);
    jetwire::Writer catalog;
    catalog.U8(jetwire::kOk).U32(0);
    Answer(catalog);
    while (NextRequest(request)) {
        jetwire::Writer ok;
        ok.U8(jetwire::kOk);
        Answer(ok);
    }
    std::exit(0);
}

const bool kFakeReaderHook = [] {
    if (const char* mode = std::getenv("MORVANE_FAKE_READER")) RunFakeReader(mode);
    return true;
}();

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

// A started morvane-gen.exe, its output and error on pipes, its input empty (no console).
class GenRun {
public:
    GenRun(const std::vector<std::wstring>& args, const char* readerMode, DWORD flags = 0) {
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
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = nul;
        startup.hStdOutput = outWrite;
        startup.hStdError = errWrite;
        std::wstring line = Quoted(Program().wstring());
        for (const auto& a : args) line += L" " + Quoted(a);
        ::SetEnvironmentVariableW(L"MORVANE_JET_READER", SelfPath().c_str());
        ::SetEnvironmentVariableA("MORVANE_FAKE_READER", readerMode);
        mStarted = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr, &startup,
                                    &mProcess) != 0;
        ::SetEnvironmentVariableA("MORVANE_FAKE_READER", nullptr);
        ::SetEnvironmentVariableW(L"MORVANE_JET_READER", nullptr);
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

Ran RunGen(const std::vector<std::wstring>& args, const char* readerMode = "empty") {
    GenRun run(args, readerMode);
    EXPECT_TRUE(run.Started());
    return run.Finish();
}

class MorvaneGenWin32 : public ::testing::Test {
protected:
    void SetUp() override {
        dir.WriteFile("app.mdb", std::string(4096, '\0'));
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

// The password from MORVANE_PASSWORD and from --password-file reaches the reader in its open
// request only: not in its command line or environment, and in no output; a wrong one gives
// 3031 and writes nothing.
TEST_F(MorvaneGenWin32, ThePasswordReachesTheReaderOnlyInItsRequest) {
    const std::wstring record = fs::path(dir.Path("record.txt")).wstring();
    ::SetEnvironmentVariableW(L"MORVANE_FAKE_READER_RECORD", record.c_str());
    ::SetEnvironmentVariableA("MORVANE_PASSWORD", kRightPassword);
    const Ran fromVariable = RunGen({Database(), out.wstring()}, "password");
    ::SetEnvironmentVariableA("MORVANE_PASSWORD", nullptr);
    EXPECT_EQ(fromVariable.Status, 0u) << fromVariable.Err;
    const std::string seen = ReadFileBytes(fs::path(dir.Path("record.txt")));
    EXPECT_EQ(seen.rfind(std::string("PASSWORD=") + kRightPassword + "\n", 0), 0u) << seen;
    EXPECT_EQ(seen.find("Zq7", 10), std::string::npos) << "only in the request: " << seen;
    EXPECT_EQ((fromVariable.Out + fromVariable.Err).find("Zq7"), std::string::npos);

    dir.WriteFile("pw.txt", "Zq7-win-wrong\r\n");
    fs::remove_all(out);
    fs::create_directory(out);
    const Ran wrong = RunGen({L"--password-file", fs::path(dir.Path("pw.txt")).wstring(), Database(), out.wstring()},
                             "password");
    ::SetEnvironmentVariableW(L"MORVANE_FAKE_READER_RECORD", nullptr);
    EXPECT_EQ(wrong.Status, 3u);
    EXPECT_NE(wrong.Err.find("Not a valid password. (error 3031)"), std::string::npos) << wrong.Err;
    EXPECT_EQ((wrong.Out + wrong.Err).find("Zq7"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(fs::path(dir.Path("record.txt"))).rfind("PASSWORD=Zq7-win-wrong\n", 0), 0u)
        << "the file's first line, without CR LF";
    EXPECT_TRUE(fs::is_empty(out)) << "nothing written";
}

TEST_F(MorvaneGenWin32, ASecondCtrlCEndsTheProgramAtOnceWith130) {
    // The reader never answers: the run waits in the open. The first Ctrl-C asks the run to
    // stop, the second ends the program whatever it waits for. The program shares a console
    // with this test, which sends the events to every process of it (Wine delivers Ctrl-C that
    // way; its GenerateConsoleCtrlEvent refuses Ctrl-Break).
    ::FreeConsole();
    ASSERT_TRUE(::AllocConsole()) << "error " << ::GetLastError();
    ::SetConsoleCtrlHandler(IgnoreControl, TRUE);  // the events are not for this test
    const std::string eventName = "morvane-test-open-" + std::to_string(::GetCurrentProcessId());
    const HANDLE came = ::CreateEventA(nullptr, TRUE, FALSE, eventName.c_str());
    ASSERT_NE(came, nullptr);
    ::SetEnvironmentVariableA("MORVANE_FAKE_READER_EVENT", eventName.c_str());
    GenRun run({Database(), out.wstring()}, "silent");
    ::SetEnvironmentVariableA("MORVANE_FAKE_READER_EVENT", nullptr);
    ASSERT_TRUE(run.Started());
    ASSERT_EQ(::WaitForSingleObject(came, 60000), WAIT_OBJECT_0) << "the reader got no open request";
    ::CloseHandle(came);
    EXPECT_TRUE(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << "error " << ::GetLastError();
    EXPECT_TRUE(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << "error " << ::GetLastError();
    const Ran ran = run.Finish();
    ::SetConsoleCtrlHandler(IgnoreControl, FALSE);
    ::FreeConsole();
    EXPECT_EQ(ran.Status, 130u) << ran.Err;
}

}  // namespace
}  // namespace morvane
