// The answer line on Windows. On a console: a wait on the console input and the stop event
// together, then ReadConsoleW of the typed line (UTF-16, whatever the code page). Elsewhere (a
// pipe): the bytes up to the line feed, a carriage return before it dropped.
#include "platform/AnswerLine.h"

#include <io.h>

#include "platform/win32/StopEvent.h"
#include "text/Secret.h"
#include "platform/win32/Win32.h"

namespace morvane::platform {

namespace {

bool Stopped(const std::atomic<int>* stopSignal) { return stopSignal != nullptr && stopSignal->load() != 0; }

LineEnd Finish(std::string& line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return LineEnd::Line;
}

}  // namespace

LineEnd ReadAnswerLine(int input, std::string& line, const std::atomic<int>* stopSignal,
                       const std::function<void()>& beforeWait) {
    line.clear();
    const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(input));
    if (handle == INVALID_HANDLE_VALUE) return LineEnd::EndOfInput;
    DWORD mode = 0;
    const bool console = ::GetConsoleMode(handle, &mode) != 0;
    std::u16string typed;
    wchar_t buffer[256];
    // The typed units may be a password (ReadSecretLine): none stays behind in these.
    struct Wiped {
        std::u16string& Typed;
        wchar_t* Buffer;
        ~Wiped() {
            SecureWipe(Typed);
            SecureWipe(Buffer, sizeof(wchar_t) * 256);
        }
    } wiped{typed, buffer};
    for (;;) {
        if (Stopped(stopSignal)) return LineEnd::Interrupted;
        if (beforeWait) beforeWait();
        if (console) {
            const HANDLE waits[2] = {handle, StopEvent()};
            const DWORD n = waits[1] != nullptr ? 2 : 1;
            const DWORD woke = ::WaitForMultipleObjects(n, waits, FALSE, INFINITE);
            if (woke == WAIT_OBJECT_0 + 1) continue;  // the flag decides
            if (woke != WAIT_OBJECT_0) return LineEnd::EndOfInput;
            DWORD got = 0;
            // Ctrl-C while the line is typed ends the read with nothing (and raises the flag).
            if (!::ReadConsoleW(handle, buffer, 256, &got, nullptr)) {
                if (Stopped(stopSignal)) return LineEnd::Interrupted;
                return LineEnd::EndOfInput;
            }
            if (got == 0) continue;
            typed.append(buffer, buffer + got);
            if (const auto feed = typed.find(u'\n'); feed != std::u16string::npos) {
                std::string utf8 = TextToUtf8(TextView(typed).substr(0, feed));
                line.append(utf8);  // into the caller's room
                SecureWipe(utf8);
                return Finish(line);
            }
            continue;
        }
        char c = 0;
        DWORD got = 0;
        if (!::ReadFile(handle, &c, 1, &got, nullptr) || got == 0) return LineEnd::EndOfInput;
        if (c == '\n') return Finish(line);
        line.push_back(c);
    }
}

}  // namespace morvane::platform
