#pragma once
// The reader process (morvane-jet-reader) seen from the schema source: started under resource
// limits, spoken to in frames over a pair of pipes, watched by a watchdog that ends it after a
// time without progress; its standard error is kept up to a cap. The process itself is a
// platform::ChildProcess (platform/ChildProcess.h).

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ChildProcess.h"

namespace morvane {

struct JetReaderLimits {
    int WatchdogSeconds = 10;  // without a byte of progress
    // RLIMIT_AS of the reader (Windows: the Job object's process memory limit); 0: none
    std::uint64_t AddressSpaceBytes = 2ull << 30;
    std::size_t StderrCapBytes = 16 * 1024;  // kept of the reader's standard error
};

// Why the conversation with the reader ended.
enum class JetReaderFault {
    None,
    Died,         // ended or was killed by a signal
    Timeout,      // the watchdog ended it
    MemoryLimit,  // it ran out of its address space
    Malformed,    // sent something that is not a frame
    StartFailed,  // could not be started
};

class JetReaderProcess {
public:
    // arguments: given to the reader after its name.
    JetReaderProcess(std::string readerPath, JetReaderLimits limits, std::vector<std::string> arguments = {});
    ~JetReaderProcess();  // ends the reader
    JetReaderProcess(const JetReaderProcess&) = delete;
    JetReaderProcess& operator=(const JetReaderProcess&) = delete;

    // Starts the reader; false (and Fault() set) when that fails.
    bool Start();
    // Sends one request and waits for its answer. False when the reader failed; Fault() says
    // how, and the reader is gone for good.
    bool Exchange(std::string_view request, std::string& answer);
    // The two halves of Exchange, for asking ahead: Send queues a request (answers come in
    // the order of the requests), Receive waits for the answer to the oldest unanswered one.
    // The watchdog runs while either waits.
    bool Send(std::string_view request);
    bool Receive(std::string& answer);
    // Asks the reader to end and reaps it (kills it when it does not end at once).
    void Stop();

    [[nodiscard]] JetReaderFault Fault() const noexcept { return mFault; }
    // What the reader wrote to its standard error; after a failed start, the step that failed
    // and the system's error for it.
    [[nodiscard]] const std::string& Stderr() const noexcept {
        return mStartFailure.empty() ? mChild.Stderr() : mStartFailure;
    }
    [[nodiscard]] bool Running() const noexcept { return mChild.Running(); }

private:
    bool Fail(JetReaderFault fault);
    bool Lost(JetReaderFault fault);  // ends the reader after a failure; false
    [[nodiscard]] platform::ChildProcess::Deadline Watchdog() const;

    std::string mPath;
    JetReaderLimits mLimits;
    std::vector<std::string> mArguments;
    platform::ChildProcess mChild;
    std::string mStartFailure;
    JetReaderFault mFault = JetReaderFault::None;
    std::size_t mUnanswered = 0;  // requests sent whose answer has not been received
};

}  // namespace morvane
