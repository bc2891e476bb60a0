// The reader process: its frames, its watchdog and what its end means. The process itself, its
// pipes and its limits are the platform's (platform/ChildProcess.h).
#include "jet/reference/JetReaderProcess.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "jet/reading/JetMessages.h"
#include "text/Secret.h"
#include "text/Text.h"

namespace morvane {

namespace {

using platform::ChildWait;

// What the reader's runtime or libmdb write to standard error when an allocation fails.
bool LooksLikeMemoryLimit(const std::string& err) {
    static const char* const kSigns[] = {
        "failed to allocate",    "bad_alloc",         "out of memory",    "Out of memory", "Cannot allocate memory",
        "failed to map segment", "not enough memory", "Not enough memory"};
    return std::any_of(std::begin(kSigns), std::end(kSigns),
                       [&](const char* s) { return err.find(s) != std::string::npos; });
}

}  // namespace

JetReaderProcess::JetReaderProcess(std::string readerPath, JetReaderLimits limits, std::vector<std::string> arguments)
    : mPath(std::move(readerPath)), mLimits(limits), mArguments(std::move(arguments)) {}

JetReaderProcess::~JetReaderProcess() { Stop(); }

bool JetReaderProcess::Start() {
    platform::ChildSpec start;
    start.Program = Utf8ToText(mPath);
    for (const std::string& argument : mArguments) start.Arguments.push_back(Utf8ToText(argument));
    // The password travels in the open request only; libmdb must never look for the file
    // anywhere but at the path it is given.
    start.Environment = {"MORVANE_PASSWORD", "MDBPATH="};
    start.AddressSpaceBytes = mLimits.AddressSpaceBytes;
    start.StderrCapBytes = mLimits.StderrCapBytes;
    // Room for a whole batch of records, so that the reader can write the batch asked for
    // ahead while this side is still busy with the last one.
    start.OutputPipeBytes = 1 << 20;
    mStartFailure.clear();
    if (mChild.Start(start)) return true;
    // Kept as the reader's standard error would be: the caller shows neither the step nor the
    // system's error otherwise.
    const platform::ChildStartFailure& failure = mChild.Failure();
    mStartFailure = "starting the reader failed at " + failure.Step + ": " + failure.Reason;
    return Fail(JetReaderFault::StartFailed);
}

bool JetReaderProcess::Fail(JetReaderFault fault) {
    if (mFault == JetReaderFault::None) mFault = fault;
    return false;
}

platform::ChildProcess::Deadline JetReaderProcess::Watchdog() const {
    return std::chrono::steady_clock::now() + std::chrono::seconds(mLimits.WatchdogSeconds);
}

bool JetReaderProcess::Lost(JetReaderFault f) {
    if (f == JetReaderFault::Died) {
        // Its output is closed; give it a moment to end, then end it (a reader that closed its
        // output and went on spinning must not stall us). What it said on its way out decides.
        if (!mChild.AwaitEnd(std::chrono::milliseconds(1000))) mChild.Kill();
        if (mChild.ReachedMemoryLimit() || LooksLikeMemoryLimit(mChild.Stderr())) f = JetReaderFault::MemoryLimit;
    } else {
        mChild.Kill();
    }
    mUnanswered = 0;
    return Fail(f);
}

bool JetReaderProcess::Exchange(std::string_view request, std::string& answer) {
    return Send(request) && Receive(answer);
}

bool JetReaderProcess::Send(std::string_view request) {
    if (!mChild.Running()) return Fail(mFault == JetReaderFault::None ? JetReaderFault::Died : mFault);
    std::string out = jetwire::Framed(request);
    const WipeOnExit wipe(out);  // an open request carries the password
    // Requests are small and the reader reads each one before it answers, so the pipe has
    // room for them even while an answer waits to be read.
    auto deadline = Watchdog();
    for (std::size_t sent = 0; sent < out.size();) {
        std::size_t put = 0;
        const ChildWait wait = mChild.Write(out.data() + sent, out.size() - sent, put, deadline);
        if (wait == ChildWait::Timeout) return Lost(JetReaderFault::Timeout);
        if (wait == ChildWait::Ended) return Lost(JetReaderFault::Died);
        sent += put;
        deadline = Watchdog();
    }
    ++mUnanswered;
    return true;
}

bool JetReaderProcess::Receive(std::string& answer) {
    answer.clear();
    if (!mChild.Running()) return Fail(mFault == JetReaderFault::None ? JetReaderFault::Died : mFault);
    // An answer with no request is something the reader made up.
    if (mUnanswered == 0) return Lost(JetReaderFault::Malformed);
    jetwire::FrameReader frames(jetwire::kMaxFrame);
    frames.Begin(answer);
    auto deadline = Watchdog();
    while (true) {
        const auto room = frames.Room();
        std::size_t got = 0;
        const ChildWait wait = mChild.Read(room.data(), room.size(), got, deadline);
        frames.Took(got);
        if (wait == ChildWait::Timeout) return Lost(JetReaderFault::Timeout);
        if (wait == ChildWait::Ended) return Lost(JetReaderFault::Died);
        deadline = Watchdog();
        if (frames.State() == jetwire::FrameReader::kTooLong) return Lost(JetReaderFault::Malformed);
        if (frames.State() == jetwire::FrameReader::kWhole) {
            --mUnanswered;
            return true;
        }
    }
}

void JetReaderProcess::Stop() {
    if (!mChild.Running()) return;
    // A polite end first: the reader leaves after answering kBye.
    std::string answer;
    const std::string bye = jetwire::EncodeRequest(jetwire::ByeRequest{});
    const int saved = mLimits.WatchdogSeconds;
    mLimits.WatchdogSeconds = 1;
    const JetReaderFault before = mFault;
    // Answers to requests sent ahead come first; the last one is the answer to kBye.
    bool answered = Send(bye);
    while (answered && mUnanswered > 0) answered = Receive(answer);
    // After its answer to kBye the reader exits; it has 100 ms to do so before it is ended.
    if (answered) (void)mChild.AwaitEnd(std::chrono::milliseconds(100));
    mFault = before;
    mLimits.WatchdogSeconds = saved;
    mUnanswered = 0;
    mChild.Kill();
}

}  // namespace morvane
