// The reader process on Windows, with this test program as the reader (started with
// MORVANE_FAKE_READER set): frames keep every byte, only the pipes are inherited, the Job
// object carries its limits, and a reader that hangs, crashes or floods its standard error
// gives its fault without a dialog or a hang.

#include <gtest/gtest.h>

#include "platform/win32/Win32.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "jet/reading/JetWireFields.h"
#include "jet/reference/JetReaderProcess.h"
#include "jet/engine/JetSchemaEngine.h"
#include "jet/reference/ReaderSide.h"
#include "support/TempDir.h"
#include "support/win32/HelperProcess.h"
#include "text/Err.h"
#include "text/Text.h"

namespace morvane {
namespace {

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

void Answer(const std::string& payload) {
    const std::string frame = jetwire::Framed(payload);
    (void)platform::WriteAnswerBytes(frame.data(), frame.size());
}

[[noreturn]] void RunFakeReader(const std::string& mode, const char* argument) {
    (void)platform::PrepareReaderSide();
    std::string request;
    if (mode == "echo") {
        while (NextRequest(request)) Answer(request);
        std::exit(0);
    }
    if (mode == "inherited") {
        // Whether the file handle the test left inheritable came along (it must not): a handle
        // of that value here that names the same file.
        NextRequest(request);
        const auto value = static_cast<std::uintptr_t>(std::strtoull(argument, nullptr, 10));
        wchar_t name[MAX_PATH * 2] = {};
        const DWORD n = ::GetFinalPathNameByHandleW(reinterpret_cast<HANDLE>(value), name, MAX_PATH * 2, 0);
        const std::wstring path(name, n);
        Answer(path.find(L"inherit-me.txt") != std::wstring::npos ? "inherited" : "not inherited");
        std::exit(0);
    }
    if (mode == "job") {
        NextRequest(request);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
        BOOL inJob = FALSE;
        ::IsProcessInJob(::GetCurrentProcess(), nullptr, &inJob);
        std::string text = inJob ? "job" : "no job";
        // The job's limits, where the system tells a process its own job's (Wine gives none).
        if (::QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &info, sizeof info, nullptr) &&
            info.BasicLimitInformation.LimitFlags != 0) {
            const DWORD f = info.BasicLimitInformation.LimitFlags;
            text += (f & JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE) ? " kill-on-close" : "";
            text += (f & JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION) ? " die-on-exception" : "";
            if (f & JOB_OBJECT_LIMIT_PROCESS_MEMORY) text += " memory=" + std::to_string(info.ProcessMemoryLimit);
        } else {
            text += " (limits not told)";
        }
        const UINT mode = ::GetErrorMode();
        text += (mode & SEM_NOGPFAULTERRORBOX) ? " no-fault-box" : "";
        Answer(text);
        std::exit(0);
    }
    if (mode == "pid") {
        NextRequest(request);
        Answer(std::to_string(::GetCurrentProcessId()));
        ::Sleep(INFINITE);
    }
    if (mode == "parent") {
        // Starts a reader, prints its process id and waits to be ended.
        ::SetEnvironmentVariableA("MORVANE_FAKE_READER", "pid");
        wchar_t self[MAX_PATH * 4];
        const DWORD n = ::GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
        JetReaderProcess reader(TextToUtf8(Text(self, self + n)), JetReaderLimits{60, 0, 4096});
        std::string pid;
        if (!reader.Start() || !reader.Exchange("?", pid)) std::exit(2);
        pid += "\n";
        (void)platform::WriteAnswerBytes(pid.data(), pid.size());
        ::Sleep(INFINITE);
    }
    if (mode == "hang") {
        NextRequest(request);
        ::Sleep(INFINITE);
    }
    if (mode == "crash") {
        NextRequest(request);
        volatile int* nowhere = nullptr;
        *nowhere = 1;  // an access violation: no dialog may wait for a click
    }
    if (mode == "stderr-flood") {
        NextRequest(request);
        const std::string junk(1 << 20, 'e');
        for (int i = 0; i < 8; ++i) {
            DWORD put = 0;
            ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), junk.data(), static_cast<DWORD>(junk.size()), &put, nullptr);
        }
        std::exit(3);
    }
    if (mode == "out-of-memory") {
        NextRequest(request);
        const char message[] = "std::bad_alloc\n";
        DWORD put = 0;
        ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), message, sizeof message - 1, &put, nullptr);
        std::exit(3);
    }
    std::exit(64);
}

const bool kFakeReaderHook = [] {
    if (const char* mode = std::getenv("MORVANE_FAKE_READER")) {
        const char* argument = std::getenv("MORVANE_FAKE_READER_ARG");
        RunFakeReader(mode, argument != nullptr ? argument : "0");
    }
    return true;
}();

std::string SelfPath() {
    wchar_t buffer[MAX_PATH * 4];
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer, MAX_PATH * 4);
    return TextToUtf8(Text(buffer, buffer + n));
}

// A reader in the given mode, with a short watchdog.
class FakeReader {
public:
    // watchdog: the seconds without progress after which the reader is ended.
    explicit FakeReader(const char* mode, std::uint64_t memory = 2ull << 30, int watchdog = 2) {
        ::SetEnvironmentVariableA("MORVANE_FAKE_READER", mode);
        Process = std::make_unique<JetReaderProcess>(SelfPath(), JetReaderLimits{watchdog, memory, 4096});
        Started = Process->Start();
        ::SetEnvironmentVariableA("MORVANE_FAKE_READER", nullptr);
    }
    std::unique_ptr<JetReaderProcess> Process;
    bool Started = false;
};

TEST(ReaderProcessWin32, FramesKeepEveryByteBothWays) {
    FakeReader reader("echo");
    ASSERT_TRUE(reader.Started);
    // Line feeds, carriage returns and 0x1A (the end of a text file) must pass untouched.
    std::string request(
        "a\nb\r\nc\x1a"
        "d",
        8);
    request += std::string(1, '\0') + std::string(200000, '\n');
    for (int round = 0; round < 3; ++round) {
        std::string answer;
        ASSERT_TRUE(reader.Process->Exchange(request, answer)) << "round " << round;
        EXPECT_EQ(answer, request);
    }
    // Asked ahead: the answers come in the order of the requests.
    ASSERT_TRUE(reader.Process->Send("first"));
    ASSERT_TRUE(reader.Process->Send("second"));
    std::string first, second;
    ASSERT_TRUE(reader.Process->Receive(first));
    ASSERT_TRUE(reader.Process->Receive(second));
    EXPECT_EQ(first, "first");
    EXPECT_EQ(second, "second");
    reader.Process->Stop();
    EXPECT_FALSE(reader.Process->Running());
    EXPECT_EQ(reader.Process->Fault(), JetReaderFault::None);
}

TEST(ReaderProcessWin32, OnlyThePipesAreInherited) {
    testkit::TempDir dir;
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const std::wstring path = std::filesystem::path(dir.Path("inherit-me.txt")).wstring();
    const HANDLE file =
        ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inheritable,
                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ::SetEnvironmentVariableA("MORVANE_FAKE_READER_ARG",
                              std::to_string(reinterpret_cast<std::uintptr_t>(file)).c_str());
    FakeReader reader("inherited");
    ::SetEnvironmentVariableA("MORVANE_FAKE_READER_ARG", nullptr);
    ASSERT_TRUE(reader.Started);
    std::string answer;
    ASSERT_TRUE(reader.Process->Exchange("?", answer));
    EXPECT_EQ(answer, "not inherited");
    ::CloseHandle(file);
}

TEST(ReaderProcessWin32, TheReaderRunsInAJobWithItsLimitsAndWithoutErrorDialogs) {
    FakeReader reader("job", 1ull << 30);
    ASSERT_TRUE(reader.Started);
    std::string answer;
    ASSERT_TRUE(reader.Process->Exchange("?", answer));
    if (answer.find("not told") == std::string::npos) {
        EXPECT_EQ(answer, "job kill-on-close die-on-exception memory=1073741824 no-fault-box");
    } else {
        EXPECT_EQ(answer, "job (limits not told) no-fault-box");
    }
}

TEST(ReaderProcessWin32, TheReaderEndsWithTheProgramThatStartedIt) {
    // A program (this test in "parent" mode) starts a reader and is then ended the hard way:
    // closing the program's last handle to the job ends the reader.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    ASSERT_TRUE(::CreatePipe(&readEnd, &writeEnd, &inheritable, 0));
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd;
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    std::wstring command = L"\"" + std::filesystem::path(Utf8ToText(SelfPath())).wstring() + L"\"";
    ::SetEnvironmentVariableA("MORVANE_FAKE_READER", "parent");
    PROCESS_INFORMATION parent{};
    const BOOL started =
        ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &parent);
    ::SetEnvironmentVariableA("MORVANE_FAKE_READER", nullptr);
    ::CloseHandle(writeEnd);
    ASSERT_TRUE(started);
    std::string line;
    char c = 0;
    DWORD got = 0;
    while (::ReadFile(readEnd, &c, 1, &got, nullptr) && got == 1 && c != '\n') line.push_back(c);
    ::CloseHandle(readEnd);
    ASSERT_FALSE(line.empty()) << "the parent printed no reader";
    const HANDLE reader = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(std::stoul(line)));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(::WaitForSingleObject(reader, 0), WAIT_TIMEOUT) << "the reader runs while its program does";
    ::TerminateProcess(parent.hProcess, 9);
    ::WaitForSingleObject(parent.hProcess, INFINITE);
    EXPECT_EQ(::WaitForSingleObject(reader, 30000), WAIT_OBJECT_0) << "the reader outlived its program";
    ::CloseHandle(reader);
    ::CloseHandle(parent.hThread);
    ::CloseHandle(parent.hProcess);
}

TEST(ReaderProcessWin32, FailingReadersGiveTheirFault) {
    const struct {
        const char* mode;
        JetReaderFault fault;
    } cases[] = {
        {"hang", JetReaderFault::Timeout},
        {"crash", JetReaderFault::Died},
        {"stderr-flood", JetReaderFault::Died},
        {"out-of-memory", JetReaderFault::MemoryLimit},
    };
    for (const auto& c : cases) {
        // Only the reader that hangs meets the watchdog: the others end by themselves, however
        // long a loaded machine takes to start and end them.
        const int watchdog = c.fault == JetReaderFault::Timeout ? 2 : 120;
        FakeReader reader(c.mode, 2ull << 30, watchdog);
        ASSERT_TRUE(reader.Started) << c.mode;
        std::string answer;
        EXPECT_FALSE(reader.Process->Exchange("open", answer)) << c.mode;
        EXPECT_EQ(reader.Process->Fault(), c.fault) << c.mode;
        EXPECT_FALSE(reader.Process->Running()) << c.mode;
        EXPECT_LE(reader.Process->Stderr().size(), 4096u) << c.mode << ": standard error is capped";
        // Gone for good: a further request fails at once with the same fault.
        EXPECT_FALSE(reader.Process->Exchange("again", answer)) << c.mode;
        EXPECT_EQ(reader.Process->Fault(), c.fault) << c.mode;
    }
}

TEST(ReaderProcessWin32, AMissingReaderProgramFailsToStart) {
    JetReaderProcess process("C:\\no\\such\\morvane-jet-reader.exe", JetReaderLimits{});
    EXPECT_FALSE(process.Start());
    EXPECT_EQ(process.Fault(), JetReaderFault::StartFailed);
    EXPECT_FALSE(process.Running());
    // The step and the system's own error for it (not tried again, not lost in the cleanup).
    const std::string& said = process.Stderr();
    EXPECT_NE(said.find("at CreateProcessW: Windows error "), std::string::npos) << said;
    EXPECT_EQ(said.find("Windows error 0"), std::string::npos) << said;
}

// The database open while another program has it. Access shares it for reading and writing:
// the open goes on to the decoder (here a file of zeros, so the failure after the check says
// the check passed). A program that holds it without sharing gives 3045. The lock file beside the
// database is never made or touched.
TEST(DatabaseOpenWin32, ADatabaseHeldByAnotherProcess) {
    const struct {
        const wchar_t* how;
        std::int32_t number;
        const char* says;
    } cases[] = {
        {L"share", jeterr::UnrecognizedFormat, "not a Jet database file"},
        {L"hold", jeterr::FileInUse, "Could not use '"},
    };
    for (const auto& c : cases) {
        testkit::TempDir dir;
        dir.WriteFile("app.mdb", std::string(4096, '\0'));
        const std::filesystem::path database(dir.Path("app.mdb"));
        const testkit::HelperProcess holder(
            {c.how, database.wstring(), std::filesystem::path(dir.Path("held")).wstring()},
            std::filesystem::path(dir.Path("held")));
        JetSchemaEngine engine;
        try {
            (void)engine.OpenDatabase(dir.Path("app.mdb"));
            ADD_FAILURE() << "opened";
        } catch (const VbError& e) {
            EXPECT_EQ(e.Record().Number, c.number);
            const std::string description = TextToUtf8(e.Record().Description);
            EXPECT_NE(description.find(c.says), std::string::npos) << description;
            if (c.number == jeterr::FileInUse) {
                EXPECT_EQ(description, "Could not use '" + TextToUtf8(dir.Path("app.mdb")) + "'; file already in use.");
            }
        }
        EXPECT_FALSE(std::filesystem::exists(dir.Path("app.ldb")));
        EXPECT_FALSE(std::filesystem::exists(dir.Path("app.laccdb")));
    }
}

}  // namespace
}  // namespace morvane
