// The helper program of the Windows tests.
//   hold PATH READY     opens PATH for reading and writing without sharing it, then waits
//   share PATH READY    opens PATH for reading and writing sharing reading and writing with
//                       others (as Access holds an open database), then waits
//   share-all PATH READY  opens PATH for reading, writing and deleting, sharing all three
//   window TITLE READY  shows a top-level window with the title, then serves its messages
//   (no arguments)      stands in for the debug viewer: notes in "dbgview.ran" beside itself
//                       its command line and the show state it was started with, then ends
// READY is written once the file is held or the window exists; the test ends the helper.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

bool Touch(const wchar_t* path) {
    const HANDLE h = ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(h);
    return true;
}

int Hold(const wchar_t* path, const wchar_t* ready, DWORD sharing, DWORD access = GENERIC_READ | GENERIC_WRITE) {
    const HANDLE h = ::CreateFileW(path, access, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 2;
    if (!Touch(ready)) return 3;
    ::Sleep(INFINITE);
    return 0;
}

int Window(const wchar_t* title, const wchar_t* ready) {
    const HWND w =
        ::CreateWindowExW(0, L"STATIC", title, WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    if (w == nullptr) return 2;
    if (!Touch(ready)) return 3;
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return 0;
}

int Viewer() {
    std::wstring self(MAX_PATH * 4, L'\0');
    self.resize(::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    const std::wstring dir = self.substr(0, self.find_last_of(L'\\'));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    ::GetStartupInfoW(&startup);
    const bool showGiven = (startup.dwFlags & STARTF_USESHOWWINDOW) != 0;
    std::string note = std::to_string(showGiven ? startup.wShowWindow : -1) + "\n";
    const wchar_t* line = ::GetCommandLineW();
    char buffer[4096];
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, line, -1, buffer, sizeof buffer, nullptr, nullptr);
    if (n > 1) note.append(buffer, static_cast<std::size_t>(n - 1));
    const std::wstring temp = dir + L"\\dbgview.ran.tmp";
    const HANDLE h =
        ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 1;
    DWORD written = 0;
    ::WriteFile(h, note.data(), static_cast<DWORD>(note.size()), &written, nullptr);
    ::CloseHandle(h);
    // Renamed into place, so the test never reads a half-written note.
    return ::MoveFileExW(temp.c_str(), (dir + L"\\dbgview.ran").c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 4 && std::wstring(argv[1]) == L"hold") return Hold(argv[2], argv[3], 0);
    if (argc == 4 && std::wstring(argv[1]) == L"share")
        return Hold(argv[2], argv[3], FILE_SHARE_READ | FILE_SHARE_WRITE);
    if (argc == 4 && std::wstring(argv[1]) == L"share-all") {
        return Hold(argv[2], argv[3], FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    GENERIC_READ | GENERIC_WRITE | DELETE);
    }
    if (argc == 4 && std::wstring(argv[1]) == L"window") return Window(argv[2], argv[3]);
    if (argc == 1) return Viewer();
    return 64;
}
