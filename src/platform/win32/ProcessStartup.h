#pragma once
// How a process is made on Windows (ChildProcess.cpp): its command line, its environment block,
// the handles it inherits and CreateProcessW itself.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/ChildProcess.h"
#include "platform/win32/Win32.h"

namespace morvane::platform::win32 {

// The name in quotes, so that spaces stay inside it; the arguments quoted where they need it,
// so that CommandLineToArgvW and the C runtime split the line back into the same words.
[[nodiscard]] std::wstring CommandLineOf(const ChildSpec& start);

// This program's environment block with the changes made ("NAME=VALUE" sets, "NAME" removes;
// names compare without case); empty when nothing changes (the child inherits the block as it
// is).
[[nodiscard]] std::wstring EnvironmentBlock(const std::vector<std::string>& changes);

// Only the given handles go to the child, whatever else this process left inheritable.
class InheritedHandles {
public:
    InheritedHandles() = default;
    ~InheritedHandles();
    InheritedHandles(const InheritedHandles&) = delete;
    InheritedHandles& operator=(const InheritedHandles&) = delete;

    [[nodiscard]] bool Set(HANDLE* handles, std::size_t count);
    [[nodiscard]] LPPROC_THREAD_ATTRIBUTE_LIST List() const { return mList; }

private:
    std::vector<unsigned char> mMemory;
    LPPROC_THREAD_ATTRIBUTE_LIST mList = nullptr;
};

// CreateProcessW for start with the full path as the application (no search order picks another
// file of that name), its command line and environment; ERROR_SUCCESS, or the system's error.
[[nodiscard]] DWORD CreateChild(const ChildSpec& start, BOOL inherit, DWORD flags, STARTUPINFOW& startup,
                                PROCESS_INFORMATION& process);

}  // namespace morvane::platform::win32
