// How a process is made on Windows: its command line, its environment block, the handles it
// inherits and CreateProcessW itself.
#include "platform/win32/ProcessStartup.h"

#include <algorithm>
#include <cwchar>

namespace morvane::platform::win32 {

namespace {

// Attempts at creating the process when the system reports a passing failure.
constexpr int kStartAttempts = 5;

// A word of a command line that CommandLineToArgvW and the C runtime split back as it is.
void AppendQuoted(std::wstring& line, const std::wstring& word, bool always) {
    if (!line.empty()) line += L' ';
    if (!always && !word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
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
        line.append(word[i] == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        line += word[i];
    }
    line += L'"';
}

bool SameName(std::wstring_view a, std::wstring_view b) {
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

}  // namespace

std::wstring CommandLineOf(const ChildSpec& start) {
    std::wstring line;
    AppendQuoted(line, Wide(start.Name.empty() ? start.Program : start.Name), true);
    for (const Text& argument : start.Arguments) AppendQuoted(line, Wide(argument), false);
    return line;
}

std::wstring EnvironmentBlock(const std::vector<std::string>& changes) {
    if (changes.empty()) return {};
    std::vector<std::wstring> wide;
    for (const std::string& change : changes) wide.push_back(Wide(Utf8ToText(change)));
    // A name ends at the first '=' after its first character ("=C:=C:\dir" names a drive).
    auto nameOf = [](std::wstring_view entry) { return entry.substr(0, entry.find(L'=', 1)); };
    std::wstring block;
    wchar_t* strings = ::GetEnvironmentStringsW();
    for (const wchar_t* e = strings; e != nullptr && *e != L'\0'; e += std::wcslen(e) + 1) {
        const std::wstring_view name = nameOf(e);
        if (std::none_of(wide.begin(), wide.end(), [&](const std::wstring& c) { return SameName(nameOf(c), name); }))
            block.append(e).push_back(L'\0');
    }
    if (strings != nullptr) ::FreeEnvironmentStringsW(strings);
    for (const std::wstring& change : wide)
        if (change.find(L'=', 1) != std::wstring::npos) block.append(change).push_back(L'\0');
    block.push_back(L'\0');
    return block;
}

bool InheritedHandles::Set(HANDLE* handles, std::size_t count) {
    SIZE_T bytes = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &bytes);
    mMemory.resize(bytes);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(mMemory.data());
    if (!::InitializeProcThreadAttributeList(list, 1, 0, &bytes)) return false;
    mList = list;
    return ::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles, count * sizeof(HANDLE),
                                       nullptr, nullptr) != FALSE;
}

InheritedHandles::~InheritedHandles() {
    if (mList != nullptr) ::DeleteProcThreadAttributeList(mList);
}

// Under Wine with many processes starting at once, a start now and then fails with
// ERROR_INTERNAL_ERROR (about one in 1,500 starts of 24 parallel morvane-gen.exe on a loaded
// machine) and the next attempt works: that error is tried again a few times; any other failure
// is final at once. ERROR_SUCCESS, or the error of the last attempt.
DWORD CreateChild(const ChildSpec& start, BOOL inherit, DWORD flags, STARTUPINFOW& startup,
                  PROCESS_INFORMATION& process) {
    const std::wstring application = Wide(start.Program);
    std::wstring commandLine = CommandLineOf(start);
    std::wstring environment = EnvironmentBlock(start.Environment);
    void* block = environment.empty() ? nullptr : environment.data();
    for (int attempt = 1;; ++attempt) {
        if (::CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, inherit,
                             flags | CREATE_UNICODE_ENVIRONMENT, block, nullptr, &startup, &process))
            return ERROR_SUCCESS;
        const DWORD error = ::GetLastError();
        if (error != ERROR_INTERNAL_ERROR || attempt == kStartAttempts) return error;
        ::Sleep(static_cast<DWORD>(10 * attempt));
    }
}

}  // namespace morvane::platform::win32
