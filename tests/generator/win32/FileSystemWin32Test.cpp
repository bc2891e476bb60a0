// The file layer on Windows: the Win32 error codes as Basic error numbers, a module held by
// another process, the clock in the regional format, and the code page the programs run with.
#include <gtest/gtest.h>

#include "platform/win32/Win32.h"

#include <filesystem>
#include <functional>
#include <string>

#include "platform/FileSystem.h"
#include "generator/MorvaneHost.h"
#include "platform/win32/FileErrors.h"
#include "support/TempDir.h"
#include "support/win32/HelperProcess.h"
#include "text/Err.h"

#ifndef ERROR_DISK_QUOTA_EXCEEDED
#define ERROR_DISK_QUOTA_EXCEEDED 1295L
#endif

namespace morvane {
namespace {

using testkit::HelperProcess;
using testkit::TempDir;

std::int32_t FailureNumber(const std::function<void()>& action) {
    try {
        action();
    } catch (const VbError& e) {
        return e.Record().Number;
    }
    return 0;
}

TEST(RealFileSystemWin32, ErrorCodesMapToBasicNumbers) {
    struct Case {
        std::uint32_t code;
        bool directoryMissing;
        int number;
    };
    const Case cases[] = {
        {ERROR_SHARING_VIOLATION, false, 70},
        {ERROR_LOCK_VIOLATION, false, 70},
        {ERROR_ACCESS_DENIED, false, 75},
        {ERROR_WRITE_PROTECT, false, 75},
        {ERROR_USER_MAPPED_FILE, false, 70},
        {ERROR_DELETE_PENDING, false, 70},
        {ERROR_FILE_NOT_FOUND, false, 53},
        {ERROR_FILE_NOT_FOUND, true, 76},
        {ERROR_PATH_NOT_FOUND, false, 76},
        {ERROR_INVALID_DRIVE, false, 76},
        {ERROR_BAD_NETPATH, false, 76},
        {ERROR_DIRECTORY, false, 76},
        {ERROR_DISK_FULL, false, 61},
        {ERROR_HANDLE_DISK_FULL, false, 61},
        {ERROR_DISK_QUOTA_EXCEEDED, false, 61},
        {ERROR_ALREADY_EXISTS, false, 58},
        {ERROR_FILE_EXISTS, false, 58},
        {ERROR_TOO_MANY_OPEN_FILES, false, 67},
        {ERROR_WRITE_FAULT, false, 57},
        {ERROR_IO_DEVICE, false, 57},
        {ERROR_CRC, false, 57},
        {ERROR_NOT_SAME_DEVICE, false, 75},
        {ERROR_INVALID_PARAMETER, false, 75},
        {ERROR_FILENAME_EXCED_RANGE, false, 75},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorNumberOfWin32Error(c.code, c.directoryMissing), c.number) << "error " << c.code;
    }
}

TEST(RealFileSystemWin32, AFileHeldWithoutSharingByAnotherProcessIsPermissionDenied) {
    TempDir dir;
    auto fs = RealFileSystem();
    dir.WriteFile("modDbTblDefs.bas", "old module");
    const HelperProcess holder({L"hold", std::filesystem::path(dir.Path("modDbTblDefs.bas")).wstring(),
                                std::filesystem::path(dir.Path("held")).wstring()},
                               std::filesystem::path(dir.Path("held")));
    EXPECT_EQ(FailureNumber([&] { fs->MoveFile(dir.Path("modDbTblDefs.bas"), dir.Path("modDbTblDefs.basbak0")); }),
              errc::PermissionDenied);
    EXPECT_EQ(FailureNumber([&] { (void)fs->OpenTextFile(dir.Path("modDbTblDefs.bas"), 8, true, 0); }),
              errc::PermissionDenied);
    EXPECT_TRUE(fs->FileExists(dir.Path("modDbTblDefs.bas")));
    EXPECT_FALSE(fs->FileExists(dir.Path("modDbTblDefs.basbak0")));
}

TEST(RealFileSystemWin32, BackslashPathsWork) {
    TempDir dir;
    auto fs = RealFileSystem();
    Text path = dir.Path("m.bas");
    for (auto& c : path) {
        if (c == u'/') c = u'\\';
    }
    fs->OpenTextFile(path, 8, true, 0)->Write(u"x");
    EXPECT_TRUE(fs->FileExists(path));
    EXPECT_EQ(FailureNumber([&] { (void)fs->OpenTextFile(path + u"\\sub\\x.bas", 8, true, 0); }), errc::PathNotFound);
}

TEST(SystemClockWin32, DateAndTimeFollowTheUserDefaultLocale) {
    auto twoDigits = [](int n) { return std::string(1, char('0' + n / 10 % 10)) + char('0' + n % 10); };
    SYSTEMTIME before{};
    ::GetLocalTime(&before);
    auto clock = SystemClock();
    const std::string date = TextToUtf8(clock->DateText());
    const std::string time = TextToUtf8(clock->TimeText());
    SYSTEMTIME after{};
    ::GetLocalTime(&after);
    // Whatever the regional forms, the short date carries the year and the time its minutes
    // (of the moment before or after the reads, should the minute turn between them).
    auto has = [](const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; };
    EXPECT_TRUE(has(date, twoDigits(before.wYear)) || has(date, twoDigits(after.wYear))) << date;
    EXPECT_TRUE(has(time, twoDigits(before.wMinute)) || has(time, twoDigits(after.wMinute))) << time;
}

TEST(Win32Manifest, ProgramsRunWithTheUtf8CodePageAndModulesStayWindows1252) {
    EXPECT_EQ(::GetACP(), 65001u) << "the application manifest sets the active code page";
    TempDir dir;
    auto fs = RealFileSystem();
    fs->OpenTextFile(dir.Path("m.bas"), 8, true, 0)->Write(u"Gr\u00F6\u00DFe \u20AC");
    EXPECT_EQ(dir.ReadFile("m.bas"),
              "Gr\xF6\xDF"
              "e \x80")
        << "our own conversion, whatever the code page";
}

}  // namespace
}  // namespace morvane
