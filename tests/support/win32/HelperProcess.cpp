#include "support/win32/HelperProcess.h"

#include "platform/win32/Win32.h"

#include <stdexcept>
#include <system_error>

namespace morvane::testkit {

namespace fs = std::filesystem;

namespace {

// Keeps an argument with spaces in one piece. Nothing is escaped, so it expects text without quote
// marks or a trailing backslash.
std::wstring Quoted(const std::wstring& arg) { return L"\"" + arg + L"\""; }

}  // namespace

fs::path HelperProgram() {
    std::wstring self(MAX_PATH * 4, L'\0');
    const DWORD n = ::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    // n is the length without the terminator, so this trims the unused rest of the buffer.
    self.resize(n);
    return fs::path(self).parent_path() / L"morvane_test_win32_helper.exe";
}

HelperProcess::HelperProcess(const std::vector<std::wstring>& args, const fs::path& ready) {
    const fs::path program = HelperProgram();
    // CreateProcessW may write to its command line, hence a modifiable string.
    std::wstring commandLine = Quoted(program.wstring());
    for (const auto& a : args) commandLine += L" " + Quoted(a);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process)) {
        throw std::runtime_error("cannot start the helper: error " + std::to_string(::GetLastError()));
    }
    ::CloseHandle(process.hThread);
    mProcess = process.hProcess;
    mPid = process.dwProcessId;
    // The helper writes its ready file when it holds what it was asked to hold.
    for (int i = 0; i < 3000; ++i) {
        std::error_code ec;
        if (fs::exists(ready, ec)) return;
        // Also serves as the pause between checks: 3000 rounds of 10 ms give about 30 seconds. A
        // helper that exits early ends the loop at once.
        if (::WaitForSingleObject(mProcess, 10) == WAIT_OBJECT_0) break;
    }
    ::TerminateProcess(mProcess, 1);
    ::CloseHandle(mProcess);
    // No destructor runs after a constructor throws, so the process is ended and its handle closed
    // here.
    mProcess = nullptr;
    throw std::runtime_error("the helper did not come up");
}

HelperProcess::~HelperProcess() {
    // TerminateProcess returns before the process has ended; the wait ensures that what it held is
    // released.
    if (mProcess == nullptr) return;
    ::TerminateProcess(mProcess, 0);
    ::WaitForSingleObject(mProcess, INFINITE);
    ::CloseHandle(mProcess);
}

}  // namespace morvane::testkit
