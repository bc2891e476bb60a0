// morvane-gen.exe on the example database, as a user runs it under Windows:
// both modules written, the same bytes as the golden files except the header's time line
// (line 16, in the regional format), and a second run moves them to their first backups.

#include <gtest/gtest.h>

#include "platform/win32/Win32.h"

#include <filesystem>
#include <string>

#include "support/GoldenText.h"
#include "support/TempDir.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;

// Runs morvane-gen.exe (beside this test) and gives its exit status.
DWORD RunGen(const fs::path& database, const fs::path& directory) {
    std::wstring self(MAX_PATH * 4, L'\0');
    self.resize(::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    const fs::path program = fs::path(self).parent_path() / L"morvane-gen.exe";
    std::wstring line =
        L"\"" + program.wstring() + L"\" -q \"" + database.wstring() + L"\" \"" + directory.wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        return 0xFFFFFFFF;
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    ::GetExitCodeProcess(process.hProcess, &status);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return status;
}

TEST(MorvaneGenExampleWin32, TheModulesAreTheGoldenFilesAndASecondRunBacksThemUp) {
    testkit::TempDir dir;
    const fs::path out(dir.Path("out"));  // no separator at the end: it would escape the closing quote
    fs::create_directory(out);
    ASSERT_EQ(RunGen(fs::path(MORVANE_EXAMPLE_MDB), out), 0u);
    for (const char* module : {"modDbTblDefs.bas", "modDbQryDefs.bas"}) {
        const std::string golden = testkit::ReadFileBytes((fs::path(MORVANE_E2E_GOLDEN) / "example" / module).string());
        const std::string written = testkit::ReadFileBytes((out / module).string());
        EXPECT_TRUE(testkit::LineDifferences(golden, written, 40, 15).empty()) << module;
        EXPECT_FALSE(written.empty()) << module;
    }
    ASSERT_EQ(RunGen(fs::path(MORVANE_EXAMPLE_MDB), out), 0u);
    EXPECT_TRUE(fs::exists(out / "modDbTblDefs.basbak0"));
    EXPECT_TRUE(fs::exists(out / "modDbQryDefs.basbak0"));
}

}  // namespace
}  // namespace morvane
