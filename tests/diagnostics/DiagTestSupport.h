#pragma once
// What the diagnostics tests share: a temporary program directory, the captured debug output,
// and listeners that note what they receive.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/ILog.h"
#include "platform/DebugOutput.h"
#include "platform/ProgramStart.h"
#include "text/Err.h"
#include "text/Text.h"

namespace morvane::test {

namespace fs = std::filesystem;

[[nodiscard]] std::string ReadBytes(const fs::path& path);
void WriteBytes(const fs::path& path, const std::string& bytes);
[[nodiscard]] Text PathText(const fs::path& path);
// How many files and other objects this process has open (descriptors, or Windows handles).
[[nodiscard]] std::size_t OpenHandleCount();

// Sets an environment variable for the lifetime of the object (unset when value is empty
// optional) and puts back what was there.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string mName;
    std::optional<std::string> mOld;
};

// The variable that names the base of the log's folder, and the folder's name under it
// (LOCALAPPDATA and Morvane on Windows, XDG_STATE_HOME and morvane elsewhere).
extern const char* const kStateVariable;
extern const char* const kStateFolder;

// The log file's records with the leading time stamp field of each taken away, so that the
// rest compares byte for byte: "STAMP","text" CR LF becomes "text" CR LF. Every stamp is
// checked to be ISO 8601 local time with milliseconds and offset; *stamps (when given) gets
// them in order. Lines that carry no stamp (a second line, an earlier log's) stay as they are.
[[nodiscard]] std::string ReadLogRecords(const fs::path& path, std::vector<std::string>* stamps = nullptr);

// Every test runs with a fresh registry, a temporary program directory, the debug output
// captured, program starts noted and no display, so nothing of the machine is touched.
class DiagnosticsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Where the log lies: the program's name and ".txt" in the state folder of the test.
    [[nodiscard]] fs::path LogPath() const;
    // Makes another directory the program's directory.
    void UseProgramDirectory(const fs::path& dir);

    fs::path mTemp;
    fs::path mProgramDir;
    std::vector<std::string> mOutput;  // debug output, as Windows-1252 bytes
    std::vector<Text> mStarted;        // programs started

private:
    platform::DebugOutputSink mOldSink;
    platform::ProgramStartObserver mOldObserver;
    std::unique_ptr<ScopedEnv> mDisplay;
    std::unique_ptr<ScopedEnv> mStateHome;
};

// What the listeners received, in order: listener name, listener operation, text.
struct Received {
    std::string Log;
    std::string Operation;
    Text Line;
    friend bool operator==(const Received&, const Received&) = default;
};
using Journal = std::vector<Received>;

class RecordingLog : public ILog {
public:
    RecordingLog(std::string name, Journal& journal) : mName(std::move(name)), mJournal(journal) {}
    void Error(const Text& rhs) override { Note("Error", rhs); }
    void TraceIn(const Text& rhs) override { Note("TraceIn", rhs); }
    void Traceout(const Text& rhs) override { Note("Traceout", rhs); }
    void Trace(const Text& rhs) override { Note("Trace", rhs); }

protected:
    virtual void Note(const char* operation, const Text& rhs) { mJournal.push_back({mName, operation, rhs}); }
    std::string mName;
    Journal& mJournal;
};

// Notes the text, then fails with error 5 from "FailingLog".
class FailingLog final : public RecordingLog {
public:
    using RecordingLog::RecordingLog;

protected:
    void Note(const char* operation, const Text& rhs) override {
        RecordingLog::Note(operation, rhs);
        Raise(errc::InvalidCall, u"FailingLog", u"listener refused");
    }
};

}  // namespace morvane::test
