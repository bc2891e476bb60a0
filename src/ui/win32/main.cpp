// The program: --help, --version and /? are answered without a window (on the console it was
// started from, else in a message box); start-up; a failure that escapes it, or a handler of
// the window, is shown with its number, source and description before the program ends.
#include <windows.h>

#include <shellapi.h>

#include <cstdlib>
#include <vector>

#include "ui/About.h"
#include "ui/win32/Win32Text.h"
#include "ui/win32/frmMorvaneWin32.h"
#include "ui/win32/modMain.h"

namespace {

// Writes the text to the console of the program that started this one; false when there is none.
bool WriteToParentConsole(const morvane::Text& text) {
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return false;
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    bool written = false;
    if (out != nullptr && out != INVALID_HANDLE_VALUE) {
        DWORD done = 0;
        std::wstring wide(morvane::win32::Wide(text));
        std::wstring crlf;
        for (const wchar_t c : wide) {
            if (c == L'\n') crlf += L'\r';
            crlf += c;
        }
        if (GetFileType(out) == FILE_TYPE_CHAR) {
            written = WriteConsoleW(out, crlf.data(), static_cast<DWORD>(crlf.size()), &done, nullptr) != 0;
        } else {
            const std::string bytes = morvane::TextToUtf8(morvane::Text(crlf.begin(), crlf.end()));
            written = WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) != 0;
        }
    }
    FreeConsole();
    return written;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<morvane::Text> args;
    for (int i = 1; argv != nullptr && i < argc; ++i) args.push_back(morvane::win32::FromWide(argv[i]));
    if (argv != nullptr) LocalFree(argv);
    const morvane::WindowArguments parsed = morvane::ParseWindowArguments(args);
    if (parsed.What != morvane::WindowArguments::Action::OpenWindow) {
        const morvane::Text text = parsed.What == morvane::WindowArguments::Action::PrintHelp
                                       ? morvane::WindowUsageText()
                                       : morvane::WindowVersionText();
        if (!WriteToParentConsole(text)) {
            MessageBoxW(nullptr, morvane::win32::Wide(text), L"Morvane", MB_OK | MB_ICONINFORMATION);
        }
        return EXIT_SUCCESS;
    }
    morvane::win32::frmMorvaneWin32::SetUnhandledFailureHandler([](const morvane::ErrRecord& failure) {
        morvane::win32::ShowUnhandledFailure(failure);
        ExitProcess(EXIT_FAILURE);
    });
    try {
        morvane::win32::Main();
    } catch (...) {
        morvane::win32::ShowUnhandledFailure(morvane::RecordOfCurrentException());
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
