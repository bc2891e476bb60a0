// The reader process on Windows: CreateProcessW with only its three pipe ends inherited, in a
// Job object that ends it when the last handle to the job closes (this process's end too),
// with a process memory limit and no error dialogs. The pipes are named pipes opened for
// overlapped I/O on this side, so that every wait has the watchdog's deadline.
#include "text/Secret.h"
#include "jet/reference/JetReaderProcess.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "platform/win32/Win32.h"
#include "jet/reading/JetMessages.h"
#include "text/Text.h"

namespace morvane {

namespace {

using Clock = std::chrono::steady_clock;
using platform::win32::Wide;

// Attempts at creating the reader process when the system reports a passing failure.
constexpr int kStartAttempts = 5;

void CloseHandleOf(HANDLE& h) {
    if (h != nullptr && h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    h = nullptr;
}

// One pipe: this side's end (overlapped) and the child's end (inheritable, synchronous).
bool MakePipe(bool childReads, std::size_t bufferBytes, HANDLE& mine, HANDLE& theirs) {
    static std::atomic<unsigned> counter{0};
    const std::wstring name = L"\\\\.\\pipe\\morvane-jet-reader-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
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

// A command line that CommandLineToArgvW and the C runtime split back into the same words.
void AppendQuoted(std::wstring& line, const std::wstring& word) {
    if (!line.empty()) line += L' ';
    if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += word;
        return;
    }
    line += L'"';
    for (std::size_t i = 0;; ++i) {
        std::size_t backslashes = 0;
        while (i < word.size() && word[i] == L'\\') {
            ++i;
            ++backslashes;
        }
        if (i == word.size()) {
            line.append(backslashes * 2, L'\\');
            break;
        }
        if (word[i] == L'"') {
            line.append(backslashes * 2 + 1, L'\\');
        } else {
            line.append(backslashes, L'\\');
        }
        line += word[i];
    }
    line += L'"';
}

bool LooksLikeMemoryLimit(const std::string& err) {
    static const char* const kSigns[] = {"failed to allocate", "bad_alloc",         "out of memory",
                                         "Out of memory",      "not enough memory", "Not enough memory"};
    return std::any_of(std::begin(kSigns), std::end(kSigns),
                       [&](const char* s) { return err.find(s) != std::string::npos; });
}

}  // namespace

struct JetReaderProcess::Native {
    HANDLE Process = nullptr;
    HANDLE Job = nullptr;
    HANDLE ToChild = nullptr;
    HANDLE FromChild = nullptr;
    HANDLE ErrFromChild = nullptr;
    OVERLAPPED Io{};     // the pending read or write of a transfer
    OVERLAPPED ErrIo{};  // the pending read of standard error
    bool ErrPending = false;
    char ErrBytes[4096];
    bool PeakOverLimit(std::uint64_t limit) const {
        if (limit == 0 || Job == nullptr) return false;
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
        if (!::QueryInformationJobObject(Job, JobObjectExtendedLimitInformation, &info, sizeof info, nullptr))
            return false;
        // A failed allocation leaves the peak just below the limit.
        return info.PeakProcessMemoryUsed + (64u << 20) >= limit;
    }
    ~Native() {
        // Pending I/O is cancelled before its buffers go.
        for (HANDLE h : {ToChild, FromChild, ErrFromChild}) {
            if (h != nullptr) ::CancelIoEx(h, nullptr);
        }
        DWORD ignored = 0;
        if (ErrPending && ErrFromChild != nullptr) ::GetOverlappedResult(ErrFromChild, &ErrIo, &ignored, TRUE);
        CloseHandleOf(ToChild);
        CloseHandleOf(FromChild);
        CloseHandleOf(ErrFromChild);
        CloseHandleOf(Io.hEvent);
        CloseHandleOf(ErrIo.hEvent);
        CloseHandleOf(Process);
        CloseHandleOf(Job);  // kill on close: the reader goes with its job
    }
};

JetReaderProcess::JetReaderProcess(std::string readerPath, JetReaderLimits limits, std::vector<std::string> arguments)
    : mPath(std::move(readerPath)), mLimits(limits), mArguments(std::move(arguments)) {}

JetReaderProcess::~JetReaderProcess() { Stop(); }

bool JetReaderProcess::Start() {
    // What failed, kept as the reader's standard error would be (the caller shows neither the
    // code nor the step otherwise).
    auto StartFailed = [this](const char* step) {
        const DWORD code = ::GetLastError();
        mStderr = std::string("starting the reader failed at ") + step + ": Windows error " + std::to_string(code);
        return Fail(JetReaderFault::StartFailed);
    };
    auto native = std::make_unique<Native>();
    HANDLE childIn = nullptr, childOut = nullptr, childErr = nullptr;
    auto closeChildEnds = [&] {
        CloseHandleOf(childIn);
        CloseHandleOf(childOut);
        CloseHandleOf(childErr);
    };
    // Room for a whole batch of records, so that the reader can write the batch asked for
    // ahead while this side is still busy with the last one.
    if (!MakePipe(true, 64 * 1024, native->ToChild, childIn) ||
        !MakePipe(false, 1 << 20, native->FromChild, childOut) ||
        !MakePipe(false, 64 * 1024, native->ErrFromChild, childErr)) {
        closeChildEnds();
        return StartFailed("the pipes");
    }
    native->Io.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    native->ErrIo.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    native->Job = ::CreateJobObjectW(nullptr, nullptr);
    if (native->Io.hEvent == nullptr || native->ErrIo.hEvent == nullptr || native->Job == nullptr) {
        closeChildEnds();
        return StartFailed("the job object");
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
    if (mLimits.AddressSpaceBytes != 0) {
        limits.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_PROCESS_MEMORY;
        limits.ProcessMemoryLimit = static_cast<SIZE_T>(mLimits.AddressSpaceBytes);
    }
    if (!::SetInformationJobObject(native->Job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        closeChildEnds();
        return StartFailed("the job limits");
    }

    // Only the three pipe ends go to the reader, whatever else this process left inheritable.
    SIZE_T listBytes = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &listBytes);
    std::vector<unsigned char> listMemory(listBytes);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listMemory.data());
    HANDLE inherited[3] = {childIn, childOut, childErr};
    if (!::InitializeProcThreadAttributeList(list, 1, 0, &listBytes) ||
        !::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, sizeof inherited, nullptr,
                                     nullptr)) {
        closeChildEnds();
        return StartFailed("the handle list");
    }
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = childIn;
    startup.StartupInfo.hStdOutput = childOut;
    startup.StartupInfo.hStdError = childErr;
    startup.lpAttributeList = list;

    const std::wstring application = Wide(Utf8ToText(mPath));
    std::wstring commandLine;
    AppendQuoted(commandLine, application);
    for (const std::string& argument : mArguments) AppendQuoted(commandLine, Wide(Utf8ToText(argument)));

    // No error boxes in the reader (it inherits this error mode): a crash ends it, and the
    // job's DIE_ON_UNHANDLED_EXCEPTION does the same for an exception nobody handles.
    const UINT oldMode = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    PROCESS_INFORMATION process{};
    // Suspended until it is in its job; no console of its own, so Ctrl-C at the console
    // reaches only the program, which decides how the run ends. Under Wine with many processes
    // starting at once, a start now and then fails with ERROR_INTERNAL_ERROR (about one in
    // 1,500 starts of 24 parallel morvane-gen.exe on a loaded machine) and the next attempt
    // works: that error is tried again a few times; any other failure is final at once.
    BOOL started = FALSE;
    DWORD createError = ERROR_SUCCESS;
    for (int attempt = 1;; ++attempt) {
        started = ::CreateProcessW(
            application.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
            CREATE_SUSPENDED | CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT, nullptr,
            nullptr, &startup.StartupInfo, &process);
        createError = started ? ERROR_SUCCESS : ::GetLastError();
        if (started || createError != ERROR_INTERNAL_ERROR || attempt == kStartAttempts) break;
        ::Sleep(static_cast<DWORD>(10 * attempt));
    }
    ::SetErrorMode(oldMode);
    ::DeleteProcThreadAttributeList(list);
    closeChildEnds();
    ::SetLastError(createError);  // for the failure's record
    if (!started) return StartFailed("CreateProcessW");
    native->Process = process.hProcess;
    if (!::AssignProcessToJobObject(native->Job, process.hProcess)) {
        ::TerminateProcess(process.hProcess, 1);
        ::CloseHandle(process.hThread);
        return StartFailed("AssignProcessToJobObject");
    }
    ::ResumeThread(process.hThread);
    ::CloseHandle(process.hThread);
    mNative = std::move(native);
    DrainStderr();  // the first read of standard error is pending from here on
    return true;
}

bool JetReaderProcess::Fail(JetReaderFault fault) {
    if (mFault == JetReaderFault::None) mFault = fault;
    return false;
}

// Takes what the pending read of standard error brought (up to the cap) and starts the next
// one; without waiting.
void JetReaderProcess::DrainStderr() {
    if (!mNative || mNative->ErrFromChild == nullptr) return;
    Native& n = *mNative;
    auto keep = [&](DWORD got) {
        const std::size_t room = mLimits.StderrCapBytes > mStderr.size() ? mLimits.StderrCapBytes - mStderr.size() : 0;
        mStderr.append(n.ErrBytes, std::min<std::size_t>(room, got));
    };
    for (;;) {
        DWORD got = 0;
        if (n.ErrPending) {
            if (!::GetOverlappedResult(n.ErrFromChild, &n.ErrIo, &got, FALSE)) {
                if (::GetLastError() == ERROR_IO_INCOMPLETE) return;
                n.ErrPending = false;
                CloseHandleOf(n.ErrFromChild);  // the reader closed its standard error
                return;
            }
            n.ErrPending = false;
            keep(got);
        }
        ::ResetEvent(n.ErrIo.hEvent);
        if (::ReadFile(n.ErrFromChild, n.ErrBytes, sizeof n.ErrBytes, &got, &n.ErrIo)) {
            // Done at once; the event is set as well, the result is taken in the next round.
            n.ErrPending = true;
            continue;
        }
        if (::GetLastError() == ERROR_IO_PENDING) {
            n.ErrPending = true;
            return;
        }
        CloseHandleOf(n.ErrFromChild);
        return;
    }
}

JetReaderProcess::Wait JetReaderProcess::Transfer(bool toChild, char* data, std::size_t size, std::size_t& done,
                                                  Clock::time_point deadline) {
    Native& n = *mNative;
    const HANDLE pipe = toChild ? n.ToChild : n.FromChild;
    done = 0;
    ::ResetEvent(n.Io.hEvent);
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 20));
    DWORD moved = 0;
    const BOOL now =
        toChild ? ::WriteFile(pipe, data, chunk, &moved, &n.Io) : ::ReadFile(pipe, data, chunk, &moved, &n.Io);
    if (!now && ::GetLastError() != ERROR_IO_PENDING) return Wait::Failed;
    while (true) {
        if (::GetOverlappedResult(pipe, &n.Io, &moved, FALSE)) {
            done = moved;
            return Wait::Ready;
        }
        if (::GetLastError() != ERROR_IO_INCOMPLETE) return Wait::Failed;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            ::CancelIoEx(pipe, &n.Io);
            ::GetOverlappedResult(pipe, &n.Io, &moved, TRUE);
            return Wait::Timeout;
        }
        HANDLE events[3] = {n.Io.hEvent, n.Process, nullptr};
        DWORD count = 2;
        if (n.ErrPending) events[count++] = n.ErrIo.hEvent;
        const DWORD woke =
            ::WaitForMultipleObjects(count, events, FALSE, static_cast<DWORD>(std::min<long long>(left, 1000)));
        if (woke == WAIT_OBJECT_0 + 2) DrainStderr();
        if (woke == WAIT_OBJECT_0 + 1) {
            // The reader ended: what it wrote before is still in the pipe; after that the
            // transfer fails with a broken pipe.
            if (::GetOverlappedResult(pipe, &n.Io, &moved, FALSE)) {
                done = moved;
                return Wait::Ready;
            }
            if (::GetLastError() == ERROR_IO_INCOMPLETE) {
                ::CancelIoEx(pipe, &n.Io);
                if (::GetOverlappedResult(pipe, &n.Io, &moved, TRUE) && moved > 0) {
                    done = moved;
                    return Wait::Ready;
                }
            }
            return Wait::Failed;
        }
        if (woke == WAIT_FAILED) return Wait::Failed;
    }
}

void JetReaderProcess::Reap(bool kill) {
    if (!mNative) return;
    if (kill) ::TerminateProcess(mNative->Process, 1);
    ::WaitForSingleObject(mNative->Process, INFINITE);
    // What it wrote on its way out.
    for (int i = 0; i < 100 && mNative->ErrFromChild != nullptr; ++i) {
        DrainStderr();
        if (mNative->ErrPending && ::WaitForSingleObject(mNative->ErrIo.hEvent, 10) != WAIT_OBJECT_0) break;
    }
    mNative.reset();
}

bool JetReaderProcess::Lost(JetReaderFault f) {
    if (f == JetReaderFault::Died && mNative) {
        // Its output is closed; give it a moment to end, then end it (a reader that closed
        // its output and went on spinning must not stall us).
        const bool ended = ::WaitForSingleObject(mNative->Process, 1000) == WAIT_OBJECT_0;
        const bool overLimit = mNative->PeakOverLimit(mLimits.AddressSpaceBytes);
        Reap(!ended);
        if (overLimit || LooksLikeMemoryLimit(mStderr)) f = JetReaderFault::MemoryLimit;
    } else {
        Reap(true);
    }
    mUnanswered = 0;
    return Fail(f);
}

bool JetReaderProcess::Exchange(std::string_view request, std::string& answer) {
    return Send(request) && Receive(answer);
}

bool JetReaderProcess::Send(std::string_view request) {
    if (!mNative) return Fail(mFault == JetReaderFault::None ? JetReaderFault::Died : mFault);
    std::string out = jetwire::Framed(request);
    const WipeOnExit wipe(out);  // an open request carries the password
    std::size_t sent = 0;
    auto deadline = Clock::now() + std::chrono::seconds(mLimits.WatchdogSeconds);
    while (sent < out.size()) {
        std::size_t put = 0;
        const Wait wait = Transfer(true, out.data() + sent, out.size() - sent, put, deadline);
        if (wait == Wait::Timeout) return Lost(JetReaderFault::Timeout);
        if (wait == Wait::Failed) return Lost(JetReaderFault::Died);
        if (put > 0) {
            sent += put;
            deadline = Clock::now() + std::chrono::seconds(mLimits.WatchdogSeconds);
        }
    }
    ++mUnanswered;
    return true;
}

bool JetReaderProcess::Receive(std::string& answer) {
    answer.clear();
    if (!mNative) return Fail(mFault == JetReaderFault::None ? JetReaderFault::Died : mFault);
    // An answer with no request is something the reader made up.
    if (mUnanswered == 0) return Lost(JetReaderFault::Malformed);
    jetwire::FrameReader frames(jetwire::kMaxFrame);
    frames.Begin(answer);
    auto deadline = Clock::now() + std::chrono::seconds(mLimits.WatchdogSeconds);
    while (true) {
        const auto room = frames.Room();
        std::size_t got = 0;
        const Wait wait = Transfer(false, room.data(), room.size(), got, deadline);
        frames.Took(wait == Wait::Ready ? got : 0);
        if (wait == Wait::Timeout) return Lost(JetReaderFault::Timeout);
        if (wait == Wait::Failed || got == 0) return Lost(JetReaderFault::Died);
        deadline = Clock::now() + std::chrono::seconds(mLimits.WatchdogSeconds);
        if (frames.State() == jetwire::FrameReader::kTooLong) return Lost(JetReaderFault::Malformed);
        if (frames.State() == jetwire::FrameReader::kWhole) {
            --mUnanswered;
            return true;
        }
    }
}

void JetReaderProcess::Stop() {
    if (!mNative) return;
    // A polite end first: the reader leaves after answering kBye.
    std::string answer;
    const std::string bye = jetwire::EncodeRequest(jetwire::ByeRequest{});
    const int saved = mLimits.WatchdogSeconds;
    mLimits.WatchdogSeconds = 1;
    const JetReaderFault before = mFault;
    // Answers to requests sent ahead come first; the last one is the answer to kBye.
    bool answered = Send(bye);
    while (answered && mUnanswered > 0) answered = Receive(answer);
    if (answered && mNative && ::WaitForSingleObject(mNative->Process, 100) == WAIT_OBJECT_0) Reap(false);
    mFault = before;
    mLimits.WatchdogSeconds = saved;
    mUnanswered = 0;
    if (mNative) Reap(true);
}

}  // namespace morvane
