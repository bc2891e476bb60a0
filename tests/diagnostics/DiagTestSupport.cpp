#include "DiagTestSupport.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <sstream>

#include "diagnostics/modDbgTraceIf.h"
#include "diagnostics/modToolDbg.h"
#include "platform/ProgramPath.h"

namespace morvane::test {

#ifdef _WIN32
const char* const kStateVariable = "LOCALAPPDATA";
const char* const kStateFolder = "Morvane";
#else
const char* const kStateVariable = "XDG_STATE_HOME";
const char* const kStateFolder = "morvane";
#endif

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

Text PathText(const fs::path& path) { return path.u16string(); }

std::string ReadLogRecords(const fs::path& path, std::vector<std::string>* stamps) {
    static const std::regex stamp(R"re(^"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)",)re");
    const std::string bytes = ReadBytes(path);
    std::string records;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t end = bytes.find("\r\n", pos);
        end = end == std::string::npos ? bytes.size() : end + 2;
        const std::string line = bytes.substr(pos, end - pos);
        std::smatch match;
        if (std::regex_search(line, match, stamp)) {
            if (stamps != nullptr) stamps->push_back(match[1]);
            records += line.substr(static_cast<std::size_t>(match.length(0)));
        } else {
            records += line;
        }
        pos = end;
    }
    return records;
}

namespace {

// The environment of the C runtime and of the process (on Windows _putenv_s sets both; an
// empty value removes the variable there).
void SetEnv(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
    ::_putenv_s(name.c_str(), value ? value->c_str() : "");
#else
    if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(name.c_str());
    }
#endif
}

}  // namespace

ScopedEnv::ScopedEnv(const char* name, std::optional<std::string> value) : mName(name) {
    if (const char* old = std::getenv(name)) mOld = old;
    SetEnv(mName, value);
}

ScopedEnv::~ScopedEnv() { SetEnv(mName, mOld); }

void DiagnosticsTest::SetUp() {
    std::random_device seed;
    std::mt19937_64 random(seed());
    do {
        std::ostringstream name;
        name << "morvane-diag-" << std::hex << random();
        mTemp = fs::temp_directory_path() / name.str();
    } while (!fs::create_directory(mTemp));
    mProgramDir = mTemp / "prog";
    fs::create_directories(mProgramDir);
    platform::SetProgramDirectoryOverride(PathText(mProgramDir));
    mOldSink = platform::SetDebugOutputSink([this](std::string_view ansi) { mOutput.emplace_back(ansi); });
    mOldObserver = platform::SetProgramStartObserver([this](const Text& path) { mStarted.push_back(path); });
    mDisplay = std::make_unique<ScopedEnv>("DISPLAY", std::nullopt);
    // The log's fallback folder of each system, inside the test's directory.
    fs::create_directories(mTemp / "state");
    mStateHome = std::make_unique<ScopedEnv>(kStateVariable, (mTemp / "state").string());
    InitLogs();
}

void DiagnosticsTest::TearDown() {
    DbgReset();
    InitLogs();
    platform::SetDebugOutputSink(std::move(mOldSink));
    platform::SetProgramStartObserver(std::move(mOldObserver));
    platform::SetProgramDirectoryOverride(std::nullopt);
    mStateHome.reset();
    mDisplay.reset();
    std::error_code ec;
    fs::permissions(mTemp, fs::perms::owner_all, fs::perm_options::add, ec);
    for (const auto& entry : fs::recursive_directory_iterator(mTemp, ec)) {
        if (entry.is_directory(ec)) fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(mTemp, ec);
}

fs::path DiagnosticsTest::LogPath() const {
    return mTemp / "state" / kStateFolder / (TextToUtf8(platform::ProgramName()) + ".txt");
}

void DiagnosticsTest::UseProgramDirectory(const fs::path& dir) {
    mProgramDir = dir;
    platform::SetProgramDirectoryOverride(PathText(dir));
}

}  // namespace morvane::test
