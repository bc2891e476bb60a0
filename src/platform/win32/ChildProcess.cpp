// Another program on Windows: CreateProcessW, with only the child's pipe ends inherited, in a
// Job object that ends it when the last handle to the job closes (this process's end too), with
// a process memory limit and no error dialogs. The pipes are named pipes opened for overlapped
// I/O on this side, so that every wait has its deadline.
#include "platform/ChildProcess.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "platform/win32/ProcessStartup.h"
#include "platform/win32/Win32.h"
#include "text/Err.h"

namespace morvane::platform {

namespace {

using Clock = std::chrono::steady_clock;

void CloseHandleOf(HANDLE& h) {
    if (h != nullptr && h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    h = nullptr;
}

std::int32_t ErrorNumberOf(DWORD code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY: return errc::FileNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: return errc::PermissionDenied;
    default: return errc::PathFileAccess;
    }
}

// One pipe: this side's end (overlapped) and the child's end (inheritable, synchronous).
bool MakePipe(bool childReads, std::size_t bufferBytes, HANDLE& mine, HANDLE& theirs) {
    static std::atomic<unsigned> counter{0};
    const std::wstring name = L"\\\\.\\pipe\\morvane-child-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                              std::to_wstring(counter++) + L"-" + std::to_wstring(::GetTickCount64());
    const DWORD direction = childReads ? PIPE_ACCESS_OUTBOUND : PIPE_ACCESS_INBOUND;
    mine = ::CreateNamedPipeW(name.c_str(), direction | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                              PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
                              static_cast<DWORD>(bufferBytes), static_cast<DWORD>(bufferBytes), 0, nullptr);
    if (mine == INVALID_HANDLE_VALUE) {
        mine = nullptr;
        return false;
    }
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    theirs = ::CreateFileW(name.c_str(), childReads ? GENERIC_READ : GENERIC_WRITE, 0, &inherit, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (theirs == INVALID_HANDLE_VALUE) {
        theirs = nullptr;
        CloseHandleOf(mine);
        return false;
    }
    return true;
}

}  // namespace

struct ChildProcess::Native {
    HANDLE Process = nullptr;
    HANDLE Job = nullptr;
    HANDLE ToChild = nullptr;
    HANDLE FromChild = nullptr;
    HANDLE ErrFromChild = nullptr;
    OVERLAPPED Io{};     // the pending read or write of a transfer
    OVERLAPPED ErrIo{};  // the pending read of standard error
    bool ErrPending = false;
    char ErrBytes[4096];
    std::size_t StderrCap = 0;
    std::uint64_t MemoryLimit = 0;
    bool PeakNearLimit = false;
    std::string Stderr;
    ChildStartFailure Failure;

    ~Native() { Close(); }

    // Fails at step with the system's error code (the last error when none is given).
    bool Fail(const char* step, DWORD code = ::GetLastError()) {
        Failure = {ErrorNumberOf(code), step, "Windows error " + std::to_string(code), win32::ErrorMessage(code)};
        return false;
    }

    bool PeakOverLimit() const {
        if (MemoryLimit == 0 || Job == nullptr) return false;
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
        if (!::QueryInformationJobObject(Job, JobObjectExtendedLimitInformation, &info, sizeof info, nullptr))
            return false;
        // A failed allocation leaves the peak just below the limit.
        return info.PeakProcessMemoryUsed + (64u << 20) >= MemoryLimit;
    }

    void Close() {
        // Pending I/O is cancelled before its buffers go.
        for (HANDLE h : {ToChild, FromChild, ErrFromChild}) {
            if (h != nullptr) ::CancelIoEx(h, nullptr);
        }
        DWORD ignored = 0;
        if (ErrPending && ErrFromChild != nullptr) ::GetOverlappedResult(ErrFromChild, &ErrIo, &ignored, TRUE);
        ErrPending = false;
        CloseHandleOf(ToChild);
        CloseHandleOf(FromChild);
        CloseHandleOf(ErrFromChild);
        CloseHandleOf(Io.hEvent);
        CloseHandleOf(ErrIo.hEvent);
        CloseHandleOf(Process);
        CloseHandleOf(Job);  // kill on close: whatever the child started goes with its job
    }

    bool MakeJob(const ChildSpec& start);
    bool StartOnPipes(const ChildSpec& start);
    bool Launch(const ChildSpec& start, HANDLE (&childEnds)[3]);
    void DrainStderr();
    ChildWait Transfer(bool toChild, char* data, std::size_t size, std::size_t& done, Deadline deadline);
    void Reap(bool kill);
};

bool ChildProcess::Native::MakeJob(const ChildSpec& start) {
    Io.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ErrIo.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    Job = ::CreateJobObjectW(nullptr, nullptr);
    if (Io.hEvent == nullptr || ErrIo.hEvent == nullptr || Job == nullptr) return Fail("the job object");
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
    MemoryLimit = start.AddressSpaceBytes;
    if (MemoryLimit != 0) {
        limits.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_PROCESS_MEMORY;
        limits.ProcessMemoryLimit = static_cast<SIZE_T>(MemoryLimit);
    }
    if (!::SetInformationJobObject(Job, JobObjectExtendedLimitInformation, &limits, sizeof limits))
        return Fail("the job limits");
    return true;
}

bool ChildProcess::Native::StartOnPipes(const ChildSpec& start) {
    StderrCap = start.StderrCapBytes;
    PeakNearLimit = false;
    HANDLE childEnds[3] = {nullptr, nullptr, nullptr};
    const bool piped = MakePipe(true, 64 * 1024, ToChild, childEnds[0]) &&
                       MakePipe(false, start.OutputPipeBytes, FromChild, childEnds[1]) &&
                       MakePipe(false, 64 * 1024, ErrFromChild, childEnds[2]);
    const bool launched = (piped || Fail("the pipes")) && MakeJob(start) && Launch(start, childEnds);
    for (HANDLE& end : childEnds) CloseHandleOf(end);
    if (!launched) Close();
    DrainStderr();  // the first read of standard error is pending from here on
    return launched;
}

bool ChildProcess::Native::Launch(const ChildSpec& start, HANDLE (&childEnds)[3]) {
    win32::InheritedHandles inherited;
    if (!inherited.Set(childEnds, 3)) return Fail("the handle list");
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = childEnds[0];
    startup.StartupInfo.hStdOutput = childEnds[1];
    startup.StartupInfo.hStdError = childEnds[2];
    startup.lpAttributeList = inherited.List();
    // No error boxes in the child (it inherits this error mode): a crash ends it, and the job's
    // DIE_ON_UNHANDLED_EXCEPTION does the same for an exception nobody handles. Suspended until
    // it is in its job; no console of its own, so Ctrl-C at the console reaches only this
    // program, which decides how the run ends.
    const UINT oldMode = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    PROCESS_INFORMATION process{};
    const DWORD createError = win32::CreateChild(
        start, TRUE, CREATE_SUSPENDED | CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, startup.StartupInfo, process);
    ::SetErrorMode(oldMode);
    if (createError != ERROR_SUCCESS) return Fail("CreateProcessW", createError);
    Process = process.hProcess;
    if (!::AssignProcessToJobObject(Job, process.hProcess)) {
        const DWORD code = ::GetLastError();
        ::TerminateProcess(process.hProcess, 1);
        ::CloseHandle(process.hThread);
        return Fail("AssignProcessToJobObject", code);
    }
    ::ResumeThread(process.hThread);
    ::CloseHandle(process.hThread);
    return true;
}

// Takes what the pending read of standard error brought (up to the cap) and starts the next
// one; without waiting.
void ChildProcess::Native::DrainStderr() {
    if (ErrFromChild == nullptr) return;
    auto keep = [&](DWORD got) {
        const std::size_t room = StderrCap > Stderr.size() ? StderrCap - Stderr.size() : 0;
        Stderr.append(ErrBytes, std::min<std::size_t>(room, got));
    };
    for (;;) {
        DWORD got = 0;
        if (ErrPending) {
            if (!::GetOverlappedResult(ErrFromChild, &ErrIo, &got, FALSE)) {
                if (::GetLastError() == ERROR_IO_INCOMPLETE) return;
                ErrPending = false;
                CloseHandleOf(ErrFromChild);  // the child closed its standard error
                return;
            }
            ErrPending = false;
            keep(got);
        }
        ::ResetEvent(ErrIo.hEvent);
        if (::ReadFile(ErrFromChild, ErrBytes, sizeof ErrBytes, &got, &ErrIo)) {
            // Done at once; the event is set as well, the result is taken in the next round.
            ErrPending = true;
            continue;
        }
        if (::GetLastError() == ERROR_IO_PENDING) {
            ErrPending = true;
            return;
        }
        CloseHandleOf(ErrFromChild);
        return;
    }
}

// Moves bytes over one pipe (overlapped), reading standard error meanwhile; done: how many.
ChildWait ChildProcess::Native::Transfer(bool toChild, char* data, std::size_t size, std::size_t& done,
                                         Deadline deadline) {
    const HANDLE pipe = toChild ? ToChild : FromChild;
    done = 0;
    ::ResetEvent(Io.hEvent);
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 20));
    DWORD moved = 0;
    const BOOL now = toChild ? ::WriteFile(pipe, data, chunk, &moved, &Io) : ::ReadFile(pipe, data, chunk, &moved, &Io);
    if (!now && ::GetLastError() != ERROR_IO_PENDING) return ChildWait::Ended;
    while (true) {
        if (::GetOverlappedResult(pipe, &Io, &moved, FALSE)) {
            done = moved;
            return ChildWait::Ready;
        }
        if (::GetLastError() != ERROR_IO_INCOMPLETE) return ChildWait::Ended;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            ::CancelIoEx(pipe, &Io);
            ::GetOverlappedResult(pipe, &Io, &moved, TRUE);
            return ChildWait::Timeout;
        }
        HANDLE events[3] = {Io.hEvent, Process, nullptr};
        DWORD count = 2;
        if (ErrPending) events[count++] = ErrIo.hEvent;
        const DWORD woke =
            ::WaitForMultipleObjects(count, events, FALSE, static_cast<DWORD>(std::min<long long>(left, 1000)));
        if (woke == WAIT_OBJECT_0 + 2) DrainStderr();
        if (woke == WAIT_OBJECT_0 + 1) {
            // The child ended: what it wrote before is still in the pipe; after that the
            // transfer fails with a broken pipe.
            if (::GetOverlappedResult(pipe, &Io, &moved, FALSE)) {
                done = moved;
                return ChildWait::Ready;
            }
            if (::GetLastError() == ERROR_IO_INCOMPLETE) {
                ::CancelIoEx(pipe, &Io);
                if (::GetOverlappedResult(pipe, &Io, &moved, TRUE) && moved > 0) {
                    done = moved;
                    return ChildWait::Ready;
                }
            }
            return ChildWait::Ended;
        }
        if (woke == WAIT_FAILED) return ChildWait::Ended;
    }
}

void ChildProcess::Native::Reap(bool kill) {
    if (Process == nullptr) return;
    if (kill) ::TerminateProcess(Process, 1);
    ::WaitForSingleObject(Process, INFINITE);
    // What it wrote on its way out.
    for (int i = 0; i < 100 && ErrFromChild != nullptr; ++i) {
        DrainStderr();
        if (ErrPending && ::WaitForSingleObject(ErrIo.hEvent, 10) != WAIT_OBJECT_0) break;
    }
    PeakNearLimit = PeakOverLimit();
    Close();
}

ChildProcess::ChildProcess() : mNative(std::make_unique<Native>()) {}

ChildProcess::~ChildProcess() { Kill(); }

bool ChildProcess::Start(const ChildSpec& start) {
    Kill();
    Native& n = *mNative;
    n.Stderr.clear();
    n.Failure = {};
    if (!start.Detached) return n.StartOnPipes(start);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(start.ShowState);
    PROCESS_INFORMATION process{};
    // No handles are inherited; the child runs on after this program ends.
    const DWORD createError = win32::CreateChild(start, FALSE, CREATE_NEW_PROCESS_GROUP, startup, process);
    if (createError != ERROR_SUCCESS) return n.Fail("CreateProcessW", createError);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return true;
}

const ChildStartFailure& ChildProcess::Failure() const noexcept { return mNative->Failure; }

bool ChildProcess::Running() const noexcept { return mNative->Process != nullptr; }

ChildWait ChildProcess::Write(const char* data, std::size_t size, std::size_t& moved, Deadline deadline) {
    moved = 0;
    if (!Running()) return ChildWait::Ended;
    // WriteFile only reads the bytes it is given.
    return mNative->Transfer(true, const_cast<char*>(data), size, moved, deadline);
}

ChildWait ChildProcess::Read(char* data, std::size_t size, std::size_t& moved, Deadline deadline) {
    moved = 0;
    if (!Running()) return ChildWait::Ended;
    const ChildWait wait = mNative->Transfer(false, data, size, moved, deadline);
    return wait == ChildWait::Ready && moved == 0 ? ChildWait::Ended : wait;
}

// Woken by the end itself, and by what it still writes to its standard error, which is kept
// meanwhile.
bool ChildProcess::AwaitEnd(std::chrono::milliseconds ms) {
    Native& n = *mNative;
    if (n.Process == nullptr) return true;
    const auto deadline = Clock::now() + ms;
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        HANDLE events[2] = {n.Process, n.ErrIo.hEvent};
        const DWORD count = n.ErrPending ? 2 : 1;
        const DWORD woke =
            ::WaitForMultipleObjects(count, events, FALSE, static_cast<DWORD>(std::max<long long>(left, 0)));
        if (woke == WAIT_OBJECT_0) break;
        if (woke != WAIT_OBJECT_0 + 1) return false;
        n.DrainStderr();
    }
    n.Reap(false);
    return true;
}

void ChildProcess::Kill() { mNative->Reap(true); }

const std::string& ChildProcess::Stderr() const noexcept { return mNative->Stderr; }

bool ChildProcess::ReachedMemoryLimit() const noexcept { return mNative->PeakNearLimit; }

}  // namespace morvane::platform
