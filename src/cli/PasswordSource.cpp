#include "cli/PasswordSource.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "cli/CliOptions.h"
#include "cli/Console.h"
#include "platform/NativePath.h"
#include "platform/SecretInput.h"
#include "text/Err.h"

namespace morvane {

namespace {

// Far longer than any database password; a longer first line is no password file.
constexpr std::size_t kMaxPasswordLine = 4096;

}  // namespace

std::optional<Secret> ReadPasswordFile(const std::string& path, std::string& error) {
    const std::filesystem::path native = platform::NativePath(path);
    std::error_code ec;
    if (std::filesystem::is_directory(native, ec)) {
        error = "is a directory, not a password file";
        return std::nullopt;
    }
    std::ifstream in;
    in.rdbuf()->pubsetbuf(nullptr, 0);  // unbuffered: the bytes go straight into the line
    in.open(native, std::ios::binary);
    if (!in) {
        error = std::string("cannot be read: ") + std::strerror(errno);
        return std::nullopt;
    }
    std::string line;
    line.reserve(kMaxPasswordLine + 1);  // never moved, so wiping it leaves nothing behind
    const WipeOnExit wipe(line);
    char c = 0;
    while (line.size() <= kMaxPasswordLine && in.get(c) && c != '\n') line.push_back(c);
    if (in.bad()) {
        error = std::string("cannot be read: ") + std::strerror(errno);
        return std::nullopt;
    }
    if (line.size() > kMaxPasswordLine) {
        error = "its first line is longer than " + std::to_string(kMaxPasswordLine) + " bytes: no password file";
        return std::nullopt;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return Secret::FromUtf8(line);
}

bool IsPasswordRefusal(const RunOutcome& outcome) {
    return outcome.State == RunState::OpenFailed && outcome.Error && outcome.Error->Number == errc::NotValidPassword;
}

PasswordSource::PasswordSource(Console& console, bool interactive, int input, const std::atomic<int>* stopSignal)
    : mConsole(console), mInteractive(interactive), mInput(input), mStopSignal(stopSignal) {}

std::string PasswordSource::Load(const CliOptions& options, const std::function<Secret()>& takeVariable) {
    mNoPrompt = options.NoPrompt;
    Secret fromVariable = takeVariable ? takeVariable() : Secret();
    if (!options.PasswordFile.empty()) {
        std::string error;
        std::optional<Secret> fromFile = ReadPasswordFile(options.PasswordFile, error);
        if (!fromFile) return options.PasswordFile + ": " + error;
        mPassword = std::move(*fromFile);
        mGiven = true;
        return {};
    }
    if (!fromVariable.Empty()) {
        mPassword = std::move(fromVariable);
        mGiven = true;
    }
    return {};
}

bool PasswordSource::AskAgain(const RunOutcome& failedOpen, const std::string& database) {
    if (!IsPasswordRefusal(failedOpen)) return false;
    if (mGiven || mNoPrompt || !mInteractive || mQuestions >= kMaxQuestions) return false;
    if (mStopSignal != nullptr && mStopSignal->load() != 0) return false;
    if (mQuestions > 0) mConsole.Err("Not a valid password.");
    ++mQuestions;
    mPassword = Secret();
    std::string line;
    line.reserve(1024);  // room for any password typed: the line is not moved while it is read
    const WipeOnExit wipe(line);
    const std::string question = "Password for " + Console::Visible(database, false) + ": ";
    const platform::LineEnd end =
        platform::ReadSecretLine(mInput, line, mStopSignal, BeforeWait, [&] { mConsole.Ask(question); });
    mConsole.Err("");  // the typed line end was not shown
    mInterrupted = end == platform::LineEnd::Interrupted;
    if (end != platform::LineEnd::Line) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) return false;  // nothing typed: no password
    mPassword = Secret::Take(line);
    return true;
}

}  // namespace morvane
