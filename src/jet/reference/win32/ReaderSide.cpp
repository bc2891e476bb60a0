// The reader's pipes on Windows: the standard handles in binary mode, read and written with
// ReadFile and WriteFile.
#include "jet/reference/ReaderSide.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>

#include "platform/win32/Win32.h"

namespace morvane::platform {

namespace {

// A crash ends the reader at once, with the exception's code as its exit status: no error box
// and no debugger (Wine starts one otherwise) holds it, and the program sees its pipes close.
LONG WINAPI EndOnCrash(EXCEPTION_POINTERS* exception) {
    static const char kSaid[] = "morvane-jet-reader: crashed\n";
    DWORD put = 0;
    ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), kSaid, sizeof kSaid - 1, &put, nullptr);
    ::TerminateProcess(::GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

bool PrepareReaderSide() {
    // Frames are bytes: the C runtime's text mode would turn LF into CR LF and end a read at
    // 0x1A (for what the runtime writes itself, standard error included).
    ::_setmode(0, _O_BINARY);
    ::_setmode(1, _O_BINARY);
    ::_setmode(2, _O_BINARY);
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    ::SetUnhandledExceptionFilter(EndOnCrash);
    return true;
}

long ReadRequestBytes(char* data, std::size_t size) {
    DWORD got = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 20));
    if (!::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), data, chunk, &got, nullptr)) {
        return ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
    }
    return static_cast<long>(got);
}

bool WriteAnswerBytes(const char* data, std::size_t size) {
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    while (size > 0) {
        DWORD put = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 20));
        if (!::WriteFile(out, data, chunk, &put, nullptr) || put == 0) return false;
        data += put;
        size -= put;
    }
    return true;
}

}  // namespace morvane::platform
