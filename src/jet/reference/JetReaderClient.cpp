/*
 * Carries out each reading call by sending a request to a reader process and decoding its answer;
 * whatever goes wrong is thrown as a ReadFailure. Open must come first, since it starts the
 * process, and End stops it. After a batch of records that is not the last, Next asks for the
 * following one before the caller wants it. Answers arrive in the order of the requests, so an
 * answer still due is taken in and kept for its cursor before another request is sent.
 */
#include "jet/reference/JetReaderClient.h"

#include <cstdlib>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "jet/reading/JetMessages.h"
#include "jet/reference/JetReaderProcess.h"
#include "jet/reference/ReaderLocation.h"
#include "text/Text.h"

namespace morvane {

using namespace jetwire;

namespace {

[[noreturn]] void Fail(FailureKind kind, std::string message) { throw ReadFailure{kind, std::move(message)}; }

class ReaderClient final : public IJetReading {
public:
    // Only settles the path, limits and arguments; no process runs until Open.
    explicit ReaderClient(const JetReaderOptions& options)
        : mOptions(options),
          mReader(options.ReaderPath.empty() ? DefaultReaderPath() : options.ReaderPath,
                  JetReaderLimits{options.WatchdogSeconds, options.AddressSpaceBytes, 16 * 1024},
                  options.Backend.empty() ? std::vector<std::string>{}
                                          : std::vector<std::string>{"--backend=" + options.Backend}) {}

    OpenAnswer Open(const OpenRequest& q) override {
        if (!mReader.Start()) ReaderFailed();
        return Decoded<OpenAnswer>(Ask(q));
    }
    CatalogAnswer Catalog() override { return Decoded<CatalogAnswer>(Ask(CatalogRequest{})); }
    TableAnswer Table(const TableRequest& q) override { return Decoded<TableAnswer>(Ask(q)); }
    RecordsAnswer Records(const RecordsRequest& q) override { return Decoded<RecordsAnswer>(Ask(q)); }

    // A batch comes by one of three ways: already asked for and awaited now, taken in earlier and
    // kept, or asked for only now. In the first two its size follows the MaxRows of the call that
    // asked ahead, so a changed MaxRows takes effect one batch later.
    void Next(const NextRequest& q, RecordBatch& out) override {
        std::string_view a;
        if (mAhead && mAheadCursor == q.Cursor) {
            mAhead = false;
            a = AwaitInto(mBatchAnswer);
        } else if (auto kept = mKept.find(q.Cursor); kept != mKept.end()) {
            mBatchAnswer = std::move(kept->second);
            // The answer was moved out first; the view a points into mBatchAnswer, not into the
            // erased entry.
            mKept.erase(kept);
            a = Body(mBatchAnswer);
        } else {
            // Another cursor's batch may still be due, and would otherwise be received as the
            // answer to this request.
            DropAhead();
            if (!mReader.Send(EncodeRequest(q))) ReaderFailed();
            a = AwaitInto(mBatchAnswer);
        }
        Reader r(a);
        NextHead head;
        if (!DecodeNextHead(r, head)) Malformed();
        // DecodeNextHead has held this product to the bytes left in the answer, so the resize
        // below cannot outgrow what was received.
        const std::size_t n = static_cast<std::size_t>(head.Rows) * head.Columns;
        // The slots only grow, so their buffers are used again. After a batch of 2000 values, one
        // of 80 fills the first 80 slots and leaves old values in the rest: Rows and Columns say
        // what counts.
        if (out.Values.size() < n) out.Values.resize(n);
        for (std::size_t i = 0; i < n && !r.Failed(); ++i) {
            const WireValueView v = r.ValueView();
            BatchValue& slot = out.Values[i];
            slot.Tag = v.Tag;
            slot.Int = v.Int;
            slot.Real = v.Real;
            // The tag says which member holds the value; the other keeps what an earlier batch
            // left there.
            if (v.Tag == kText) slot.Units = Utf8ToText(v.Bytes);
            else slot.Bytes.assign(v.Bytes);
        }
        if (r.Failed() || !r.AtEnd()) Malformed();
        out.Done = head.Done;
        out.Rows = head.Rows;
        out.Columns = head.Columns;
        // The reader reads the next batch while the engine works through this one.
        if (!head.Done) AskAhead(q.Cursor, q.MaxRows);
    }

    void Close(const CloseRequest& q) override {
        mKept.erase(q.Cursor);
        // A reader that is gone has no cursor to close, so closing is then no error.
        if (!mReader.Running()) return;
        (void)Ask(q);
    }
    QueryAnswer Query(const QueryRequest& q) override { return Decoded<QueryAnswer>(Ask(q)); }

    void End() noexcept override {
        mAhead = false;  // Stop takes every answer still due
        mKept.clear();
        mReader.Stop();
    }

private:
    // Turns the process's fault into the failure the caller sees. Every case throws, so none falls
    // through to the next.
    [[noreturn]] void ReaderFailed() {
        switch (mReader.Fault()) {
        case JetReaderFault::Timeout:
            Fail(FailureKind::Damaged,
                 "reading it made no progress for " + std::to_string(mOptions.WatchdogSeconds) + " seconds (timeout)");
        case JetReaderFault::MemoryLimit: Fail(FailureKind::OutOfMemory, "out of memory");
        case JetReaderFault::Malformed: Fail(FailureKind::Damaged, "the reader sent a malformed answer");
        case JetReaderFault::StartFailed: {
            // The step that failed, where the process layer kept it (as the reader's error output).
            std::string detail = mReader.Stderr();
            while (!detail.empty() && (detail.back() == '\n' || detail.back() == '\r')) detail.pop_back();
            throw ReadFailure{
                FailureKind::Damaged,
                "the reader program could not be started" + (detail.empty() ? std::string() : " (" + detail + ")"),
                true};
        }
        default: Fail(FailureKind::Damaged, "the reader ended while reading it");
        }
    }

    // Ends the reader as well, so later requests find it not running. A failure the reader reports
    // itself, thrown by Body, leaves it running.
    [[noreturn]] void Malformed() {
        mReader.Stop();
        Fail(FailureKind::Damaged, "the reader sent a malformed answer");
    }

    template <class Answer>
    Answer Decoded(std::string_view body) {
        Answer a;
        if (!DecodeAnswer(body, a)) Malformed();
        return a;
    }

    // One request; the body of its answer after kOk, or its failure thrown.
    std::string Ask(const Request& request) {
        DropAhead();
        if (!mReader.Send(EncodeRequest(request))) ReaderFailed();
        if (!mReader.Receive(mAnswer)) ReaderFailed();
        // Copied, because the view points into mAnswer, which the next request overwrites.
        return std::string(Body(mAnswer));
    }

    // Asks for the cursor's next batch without waiting. A reader that cannot be asked fails at
    // the next request.
    void AskAhead(std::uint32_t cursor, std::uint32_t rows) {
        // One batch ahead at a time, whatever the cursor. If cursor 2's is due when cursor 1's
        // kept batch is used, nothing is asked for cursor 1, and its next batch is requested
        // directly.
        if (mAhead) return;
        if (!mReader.Send(EncodeRequest(NextRequest{cursor, rows}))) return;
        mAhead = true;
        mAheadCursor = cursor;
    }

    // Before any other request: the answer asked ahead is taken in and kept for its cursor.
    void DropAhead() {
        if (!mAhead) return;
        // Cleared before the wait: if Receive fails and this throws, no later call waits for the
        // same answer again.
        mAhead = false;
        std::string answer;
        if (!mReader.Receive(answer)) ReaderFailed();
        // Kept whole, status byte included. A failure in it is not thrown here, into an unrelated
        // request, but when Next comes to this cursor.
        mKept[mAheadCursor] = std::move(answer);
    }

    std::string_view AwaitInto(std::string& buffer) {
        if (!mReader.Receive(buffer)) ReaderFailed();
        return Body(buffer);
    }

    // The view returned points into answer and holds only as long as that string is unchanged.
    std::string_view Body(const std::string& answer) {
        Envelope e = OpenEnvelope(answer);
        switch (e.Status) {
        case Envelope::kOk: return e.Body;
        case Envelope::kEmpty: Fail(FailureKind::Damaged, "the reader sent an empty answer");
        case Envelope::kUnknown: Fail(FailureKind::Damaged, "the reader sent a malformed answer");
        case Envelope::kFailed: break;
        }
        Fail(e.Kind, e.Message);
    }

    JetReaderOptions mOptions;
    JetReaderProcess mReader;
    std::string mAnswer;
    bool mAhead = false;  // a kNext asked ahead awaits its answer
    std::uint32_t mAheadCursor = 0;
    std::map<std::uint32_t, std::string> mKept;  // answers asked ahead, taken in early, by cursor
    std::string mBatchAnswer;                    // the last batch of records as it came
};

}  // namespace

std::uint64_t DefaultReaderAddressSpace() {
#if defined(__SANITIZE_ADDRESS__)
    return 0;
#else
    // 2 * 2^30 = 2147483648, one more than a 32-bit int can hold, hence the ull.
    return 2ull << 30;
#endif
}

std::string DefaultReaderPath() {
    // A variable that is set but empty counts as not set.
    if (const char* env = std::getenv("MORVANE_JET_READER"); env && *env) return env;
    return LocateJetReader().PathToUse().string();
}

std::unique_ptr<IJetReading> MakeReaderClient(const JetReaderOptions& options) {
    return std::make_unique<ReaderClient>(options);
}

std::function<std::unique_ptr<IJetReading>()> ReaderClients(JetReaderOptions options) {
    // The function owns its copy of the options, so it can be called after the caller's are gone;
    // each call makes a new client.
    return [options = std::move(options)] { return MakeReaderClient(options); };
}

}  // namespace morvane
