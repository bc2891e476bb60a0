#pragma once
// Stand-ins for a generator's owner: a fixed clock, a scripted Abort/Retry/Ignore prompt and a
// recording receiver of the two events.

#include <deque>
#include <functional>
#include <vector>

#include "generator/MorvaneHost.h"

namespace morvane::testkit {

// Always the same date and time; records the order of the readings ("date", "time").
class FixedClock final : public IClock {
public:
    FixedClock(Text date = u"12/22/2026", Text time = u"1:02:03 PM") : mDate(std::move(date)), mTime(std::move(time)) {}
    Text DateText() override {
        Readings.push_back(u"date");
        return mDate;
    }
    Text TimeText() override {
        Readings.push_back(u"time");
        return mTime;
    }
    std::vector<Text> Readings;

private:
    Text mDate;
    Text mTime;
};

// Answers from a script, then Abort. Records every question. OnAsk runs before the answer is
// given (for example to let go of a locked file).
class ScriptedPrompt final : public IPrompt {
public:
    ScriptedPrompt(std::initializer_list<int> answers = {}) : Answers(answers) {}
    int AbortRetryIgnore(const Text& message, const Text& title) override {
        Questions.push_back({message, title});
        if (OnAsk) OnAsk(Questions.size());
        if (Answers.empty()) return kVbAbort;
        const int answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    struct Question {
        Text Message;
        Text Title;
    };
    std::deque<int> Answers;
    std::vector<Question> Questions;
    std::function<void(std::size_t askedSoFar)> OnAsk;
};

// Records every event. checkCancel answers true from its CancelAt-th call on (0: never) and
// records each answer; Log holds both events in order ("cancel?" and "report:<text>").
class RecordingEvents final : public IMorvaneEvents {
public:
    explicit RecordingEvents(int cancelAt = 0) : CancelAt(cancelAt) {}
    void checkCancel(bool& vCancel) override {
        ++CancelCalls;
        if (CancelAt > 0 && CancelCalls >= CancelAt) vCancel = true;
        Log.push_back(u"cancel?");
    }
    void Report(const Text& vInfo) override {
        Reports.push_back(vInfo);
        Log.push_back(u"report:" + vInfo);
    }
    int CancelAt = 0;
    int CancelCalls = 0;
    std::vector<Text> Reports;
    std::vector<Text> Log;
};

// Records every progress notice.
class RecordingProgress final : public IProgressSink {
public:
    void Progress(const RunProgress& progress) override { Notices.push_back(progress); }
    std::vector<RunProgress> Notices;
};

}  // namespace morvane::testkit
