#pragma once
// A helper program of the Windows tests run as another process (without windows.h here): it
// holds a file open without sharing, or shows a window with a given title, until it is ended.

#include <filesystem>
#include <string>
#include <vector>

namespace morvane::testkit {

class HelperProcess {
public:
    // Starts the helper with the arguments and waits until it says it is ready (it writes the
    // file "ready" names); throws when it does not come up within the time given.
    HelperProcess(const std::vector<std::wstring>& args, const std::filesystem::path& ready);
    // Ends the helper and waits for it.
    ~HelperProcess();
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    [[nodiscard]] unsigned long Pid() const { return mPid; }

private:
    void* mProcess = nullptr;
    unsigned long mPid = 0;
};

// The helper program's path (beside the test program).
[[nodiscard]] std::filesystem::path HelperProgram();

}  // namespace morvane::testkit
