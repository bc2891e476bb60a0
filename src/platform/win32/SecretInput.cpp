// The password's ways in on Windows: the environment (the system's block and the C runtime's
// copies), and the console with its echo off.
#include "platform/SecretInput.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <io.h>

#include "platform/win32/Win32.h"

namespace morvane::platform {

Secret TakePasswordVariable() {
    const wchar_t* name = L"MORVANE_PASSWORD";
    const DWORD needed = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (needed == 0) return Secret();
    Text value(needed, u'\0');
    const DWORD got = ::GetEnvironmentVariableW(name, reinterpret_cast<wchar_t*>(value.data()), needed);
    value.resize(got < needed ? got : 0);
    Secret secret = Secret::FromText(value);
    SecureWipe(value);
    // The C runtime keeps copies of its own (narrow and wide); clear them where they lie, then
    // remove the variable from them and from the system's block, which new processes inherit.
    if (char* narrow = std::getenv(kPasswordVariable)) SecureWipe(narrow, std::strlen(narrow));
    if (wchar_t* wide = ::_wgetenv(name)) SecureWipe(wide, std::wcslen(wide) * sizeof(wchar_t));
    ::_putenv_s(kPasswordVariable, "");
    ::SetEnvironmentVariableW(name, nullptr);
    return secret;
}

namespace {

// The console's echo off for the scope (nothing when the input is no console).
class EchoOff {
public:
    explicit EchoOff(int input) : mHandle(reinterpret_cast<HANDLE>(::_get_osfhandle(input))) {
        if (mHandle == INVALID_HANDLE_VALUE || !::GetConsoleMode(mHandle, &mSaved)) return;
        mOff = ::SetConsoleMode(mHandle, mSaved & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) != 0;
    }
    ~EchoOff() {
        if (mOff) ::SetConsoleMode(mHandle, mSaved);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    HANDLE mHandle;
    DWORD mSaved = 0;
    bool mOff = false;
};

}  // namespace

LineEnd ReadSecretLine(int input, std::string& line, const std::atomic<int>* stopSignal,
                       const std::function<void()>& beforeWait, const std::function<void()>& prompt) {
    const EchoOff quiet(input);
    // Only now that nothing typed is shown any more: what is typed after the question stays
    // hidden.
    if (prompt) prompt();
    return ReadAnswerLine(input, line, stopSignal, beforeWait);
}

}  // namespace morvane::platform
