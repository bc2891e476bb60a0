// The program's surroundings on Windows: the UTF-16 command line, standard streams that write
// UTF-16 with WriteConsoleW on a console (and UTF-8 bytes when redirected), console detection,
// and the console made for the program alone by a double-click.
#include "platform/ProgramConsole.h"

#include "platform/win32/Win32.h"

#include <io.h>
#include <shellapi.h>

#include <cstring>
#include <iostream>
#include <streambuf>

#include "text/Text.h"

namespace morvane::platform {

namespace {

using win32::Wide;

// A stream buffer that hands UTF-8 text to the console as UTF-16. A character cut by the
// buffer's end waits for its remaining bytes.
class ConsoleBuffer final : public std::streambuf {
public:
    explicit ConsoleBuffer(HANDLE console) : mConsole(console) { setp(mBytes, mBytes + sizeof mBytes); }
    ~ConsoleBuffer() override { sync(); }

protected:
    int_type overflow(int_type c) override {
        if (Flush(false) != 0) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return Flush(true); }

private:
    int Flush(bool all) {
        const std::size_t size = static_cast<std::size_t>(pptr() - pbase());
        std::size_t whole = size;
        if (!all) {
            // A trailing character whose bytes are not all there yet waits for the rest.
            std::size_t i = size;
            while (i > 0 && size - i < 3 && (static_cast<unsigned char>(mBytes[i - 1]) & 0xC0) == 0x80) --i;
            if (i > 0) {
                const auto lead = static_cast<unsigned char>(mBytes[i - 1]);
                const std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
                if (size - (i - 1) < need) whole = i - 1;
            }
        }
        if (whole > 0) {
            const std::wstring text = Wide(Utf8ToText(std::string_view(mBytes, whole)));
            DWORD written = 0;
            if (!text.empty() &&
                !::WriteConsoleW(mConsole, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) {
                return -1;
            }
        }
        const std::size_t rest = size - whole;
        std::memmove(mBytes, mBytes + whole, rest);
        setp(mBytes, mBytes + sizeof mBytes);
        pbump(static_cast<int>(rest));
        return 0;
    }

    HANDLE mConsole;
    char mBytes[4096];
};

HANDLE StandardHandle(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) return {argv + 1, argv + argc};
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(TextToUtf8(win32::FromWide(wide[i])));
    ::LocalFree(wide);
    return arguments;
}

void PrepareStandardStreams() {
    const HANDLE out = StandardHandle(1);
    const HANDLE err = StandardHandle(2);
    if (IsConsole(out)) {
        static ConsoleBuffer outBuffer(out);
        std::cout.rdbuf(&outBuffer);
    }
    if (IsConsole(err)) {
        // The status line is cleared with "\r ESC[K", which the console understands in this mode.
        DWORD mode = 0;
        if (::GetConsoleMode(err, &mode)) ::SetConsoleMode(err, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
        static ConsoleBuffer errBuffer(err);
        std::cerr.rdbuf(&errBuffer);
    }
}

bool IsTerminal(int fd) { return IsConsole(StandardHandle(fd)); }

std::string StartProblem(const std::filesystem::path& program) {
    const DWORD attributes = ::GetFileAttributesW(program.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return TextToUtf8(win32::ErrorMessage(::GetLastError()));
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return "it is a directory";
    return {};
}

bool StartedOnItsOwnConsole(std::size_t argumentCount) {
    DWORD processes[2] = {};
    const DWORD count = ::GetConsoleProcessList(processes, 2);
    return HoldConsoleForHelp(count, argumentCount, IsConsole(StandardHandle(0)) && IsConsole(StandardHandle(1)));
}

void WaitForKeyToClose() {
    std::cout << "\nPress any key to close this window." << std::flush;
    const HANDLE input = StandardHandle(0);
    ::FlushConsoleInputBuffer(input);
    INPUT_RECORD record{};
    DWORD read = 0;
    while (::ReadConsoleInputW(input, &record, 1, &read) && read == 1) {
        if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) break;
    }
    std::cout << '\n' << std::flush;
}

}  // namespace morvane::platform
