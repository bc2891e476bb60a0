#pragma once
// What the generator needs from its owner: the two events, the Abort/Retry/Ignore question,
// yielding to pending work, and the clock for the header.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/Clock.h"
#include "text/Text.h"

namespace morvane {

// The owner's side of the two events, raised synchronously.
class IMorvaneEvents {
public:
    virtual ~IMorvaneEvents() = default;
    // The owner writes true to ask the generator to stop.
    virtual void checkCancel(bool& vCancel) = 0;
    // A file action (one line, no line end) or a block of generated text (CR LF line ends).
    virtual void Report(const Text& vInfo) = 0;
    // The same event for a block of generated text, as a view valid during the call: an owner
    // that only reads the text (the window splits it into its list's lines) takes it without
    // a copy of every block. By default, Report gets a copy.
    virtual void ReportView(TextView vInfo) { Report(Text(vInfo)); }
};

// Where the run is, for front ends that show progress. Not an event of the generator's own
// contract: an owner that does not care ignores it.
struct RunProgress {
    std::int32_t TablesDone = 0;
    std::int32_t TablesTotal = 0;
    std::int32_t QueriesDone = 0;
    std::int32_t QueriesTotal = 0;
};
class IProgressSink {
public:
    virtual ~IProgressSink() = default;
    virtual void Progress(const RunProgress& progress) = 0;
};

// Answers of the Abort/Retry/Ignore question.
inline constexpr int kVbAbort = 3;
inline constexpr int kVbRetry = 4;
inline constexpr int kVbIgnore = 5;
inline constexpr int kVbAbortRetryIgnore = 2;
inline constexpr int kVbCritical = 16;

class IPrompt {
public:
    virtual ~IPrompt() = default;
    // A modal question with the buttons Abort, Retry and Ignore, the critical icon, Abort as
    // default (style 18). Returns kVbAbort, kVbRetry or kVbIgnore.
    virtual int AbortRetryIgnore(const Text& message, const Text& title) = 0;
};

}  // namespace morvane
