// What the Windows programs carry for the system around them: their version resources, read
// back as Explorer and the installer read them, and the decision to hold a console made for
// morvane-gen.exe alone.

#include <gtest/gtest.h>

#include "platform/win32/Win32.h"

#include <winver.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/ProgramConsole.h"
#include "platform/ProgramPath.h"
#include "text/Text.h"

namespace morvane {
namespace {

struct VersionInfo {
    VS_FIXEDFILEINFO Fixed{};
    std::vector<char> Block;
};

VersionInfo ReadVersion(const std::wstring& file) {
    VersionInfo info;
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(file.c_str(), &ignored);
    if (size == 0) return info;
    info.Block.resize(size);
    if (!::GetFileVersionInfoW(file.c_str(), 0, size, info.Block.data())) return {};
    void* fixed = nullptr;
    UINT length = 0;
    if (::VerQueryValueW(info.Block.data(), L"\\", &fixed, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
        info.Fixed = *static_cast<VS_FIXEDFILEINFO*>(fixed);
    }
    return info;
}

std::u16string StringValue(VersionInfo& info, const wchar_t* name) {
    void* value = nullptr;
    UINT length = 0;
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (!::VerQueryValueW(info.Block.data(), path.c_str(), &value, &length) || length == 0) return {};
    return platform::win32::FromWide(std::wstring(static_cast<const wchar_t*>(value)));
}

TEST(ShippedPrograms, EveryProgramCarriesTheProjectsVersion) {
    const std::u16string version = Utf8ToText(MORVANE_VERSION);
    unsigned major = 0, minor = 0, patch = 0;
    ASSERT_EQ(std::sscanf(MORVANE_VERSION, "%u.%u.%u", &major, &minor, &patch), 3);
    for (const char16_t* program : {u"morvane.exe", u"morvane-gen.exe", u"morvane-jet-reader.exe"}) {
        const Text path = platform::JoinPath(platform::ProgramDirectory(), program);
        if (program == std::u16string(u"morvane-jet-reader.exe") &&
            ::GetFileAttributesW(platform::win32::Wide(path).c_str()) == INVALID_FILE_ATTRIBUTES) {
            continue;  // a build without the reader program
        }
        SCOPED_TRACE(TextToUtf8(program));
        VersionInfo info = ReadVersion(platform::win32::Wide(path));
        ASSERT_FALSE(info.Block.empty()) << "no version resource";
        EXPECT_EQ(info.Fixed.dwSignature, 0xFEEF04BDu);
        EXPECT_EQ(info.Fixed.dwFileVersionMS, (major << 16) | minor);
        EXPECT_EQ(info.Fixed.dwFileVersionLS, patch << 16);
        EXPECT_EQ(info.Fixed.dwProductVersionMS, info.Fixed.dwFileVersionMS);
        EXPECT_EQ(info.Fixed.dwFileType, static_cast<DWORD>(VFT_APP));
        EXPECT_EQ(StringValue(info, L"FileVersion"), version);
        EXPECT_EQ(StringValue(info, L"ProductVersion"), version);
        EXPECT_EQ(StringValue(info, L"ProductName"), u"Morvane");
        EXPECT_EQ(StringValue(info, L"CompanyName"), u"The Morvane developers");
        EXPECT_EQ(StringValue(info, L"OriginalFilename"), program);
        EXPECT_NE(StringValue(info, L"LegalCopyright").find(u"MIT"), std::u16string::npos);
        EXPECT_EQ(StringValue(info, L"FileDescription").rfind(u"Morvane", 0), 0u);
    }
}

TEST(ShippedPrograms, OnlyAConsoleOfItsOwnWithoutArgumentsIsHeldForTheHelp) {
    const struct {
        const char* shows;
        unsigned long processes;
        std::size_t arguments;
        bool console;
        bool hold;
    } cases[] = {
        {"double-click: its own console, no arguments", 1, 0, true, true},
        {"typed in cmd: the shell shares the console", 2, 0, true, false},
        {"a file dropped on it gives an argument", 1, 1, true, false},
        {"arguments in a shell", 3, 2, true, false},
        {"redirected input or output", 1, 0, false, false},
        {"no console at all", 0, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        EXPECT_EQ(platform::HoldConsoleForHelp(c.processes, c.arguments, c.console), c.hold);
    }
    EXPECT_FALSE(platform::StartedOnItsOwnConsole(0)) << "a test runs with its output redirected";
}

}  // namespace
}  // namespace morvane
