#include "platform/ProgramStart.h"

#include <string>
#include <utility>

#include "platform/win32/Win32.h"
#include "text/Err.h"

namespace morvane::platform {

namespace {

ProgramStartObserver& Observer() {
    static ProgramStartObserver observer;
    return observer;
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

// The command line the child sees: its name, quoted so that spaces stay inside it.
std::wstring CommandLineOf(const Text& argv0) {
    std::wstring line = L"\"";
    for (const char16_t c : argv0) {
        if (c != u'"') line.push_back(static_cast<wchar_t>(c));
    }
    line += L"\"";
    return line;
}

}  // namespace

void StartProgram(const Text& vPath, const Text& vArgv0, int vShowState) {
    const std::wstring path = win32::Wide(vPath);
    std::wstring commandLine = CommandLineOf(vArgv0);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(vShowState);
    PROCESS_INFORMATION process{};
    // The full path as the application name: no search order picks another file of that name.
    // No handles are inherited; the child runs on after this program ends.
    if (!::CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                          CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &startup,
                          &process)) {
        const DWORD code = ::GetLastError();
        Raise(ErrorNumberOf(code), u"StartProgram", win32::ErrorMessage(code));
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    if (Observer()) Observer()(vPath);
}

ProgramStartObserver SetProgramStartObserver(ProgramStartObserver observer) {
    return std::exchange(Observer(), std::move(observer));
}

}  // namespace morvane::platform
