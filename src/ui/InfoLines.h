#pragma once
// The lines of the message list, kept in one store that grows: their characters one after the
// other in large blocks, and where each line lies. Appending a line copies its characters and
// makes no allocation of its own (a new block is taken every few hundred thousand characters),
// so a run's million lines cost a few dozen allocations instead of one or two per line. A line
// is read back as a view into the store; appending does not move it, and it stays valid until
// the store is cleared or goes. One store can take over another's blocks (Take), so that lines
// gathered in one place reach the list without a copy of their characters.

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "text/Text.h"

namespace morvane {

class InfoLines {
public:
    InfoLines() = default;
    InfoLines(std::initializer_list<TextView> lines);
    InfoLines(InfoLines&&) noexcept = default;
    InfoLines& operator=(InfoLines&&) noexcept = default;
    InfoLines(const InfoLines&) = delete;
    InfoLines& operator=(const InfoLines&) = delete;
    ~InfoLines() = default;

    void Append(TextView line);
    // The pieces of a reported text, one line each: split at every CR LF pair (a lone CR or LF
    // does not split); empty pieces count, so a text ending with the pair adds an empty last
    // line, and an empty text adds nothing.
    void AppendReport(TextView text);
    void Append(const InfoLines& lines);
    // Appends the lines of other and leaves it empty. Its blocks at least half full become this
    // store's, their characters where they are; the lines of the others are copied, and those
    // blocks stay with other for its next lines. Room left in this store's last block before a
    // taken one is not used again.
    void Take(InfoLines& other);

    [[nodiscard]] std::size_t Count() const noexcept { return mLines.size(); }
    [[nodiscard]] bool Empty() const noexcept { return mLines.empty(); }
    [[nodiscard]] TextView operator[](std::size_t index) const noexcept {
        return {mLines[index].Data, mLines[index].Size};
    }
    // Copies of the lines, for checks and tests.
    [[nodiscard]] std::vector<Text> ToVector() const;
    // Forgets the lines; the first block stays for the next ones.
    void Clear() noexcept;

    // The characters of a block.
    static constexpr std::size_t kBlockUnits = std::size_t{1} << 18;

private:
    struct Span {
        const char16_t* Data;
        std::size_t Size;
    };
    // Where the lines lie, in chunks of a fixed number of lines: growing adds a chunk and never
    // moves the lines' places already held (a vector would copy them all at every doubling, into
    // fresh memory the system has to clear first, and hold both copies meanwhile).
    class SpanList {
    public:
        SpanList() = default;
        SpanList(SpanList&& other) noexcept
            : mChunks(std::move(other.mChunks)),
              mCount(std::exchange(other.mCount, 0)),
              mNext(std::exchange(other.mNext, nullptr)),
              mEnd(std::exchange(other.mEnd, nullptr)) {}
        SpanList& operator=(SpanList&& other) noexcept {
            mChunks = std::move(other.mChunks);
            mCount = std::exchange(other.mCount, 0);
            mNext = std::exchange(other.mNext, nullptr);
            mEnd = std::exchange(other.mEnd, nullptr);
            return *this;
        }
        SpanList(const SpanList&) = delete;
        SpanList& operator=(const SpanList&) = delete;
        ~SpanList() = default;

        [[nodiscard]] std::size_t size() const noexcept { return mCount; }
        [[nodiscard]] bool empty() const noexcept { return mCount == 0; }
        [[nodiscard]] const Span& operator[](std::size_t index) const noexcept {
            return mChunks[index / kChunkLines][index % kChunkLines];
        }
        void push_back(const Span& span) {
            if (mNext == mEnd) NextChunk();
            *mNext++ = span;
            ++mCount;
        }
        // Appends the spans first to end of other.
        void Append(const SpanList& other, std::size_t first, std::size_t end);
        // Forgets the spans; the first chunk stays for the next ones.
        void clear() noexcept;

    private:
        static constexpr std::size_t kChunkLines = std::size_t{1} << 14;
        // Room in the chunk after the last span: the next one, taken or kept from before.
        void NextChunk();

        std::vector<std::unique_ptr<Span[]>> mChunks;
        std::size_t mCount = 0;
        Span* mNext = nullptr;  // where the next span goes, in the chunk of mCount
        Span* mEnd = nullptr;
    };
    struct Block {
        std::unique_ptr<char16_t[]> Units;
        std::size_t Capacity = 0;
        std::size_t Used = 0;       // characters used
        std::size_t FirstLine = 0;  // the first line in it; its lines run to the next block's first
    };
    // Room for size more characters in the last block (a new one where they do not fit).
    char16_t* Reserve(std::size_t size);

    std::vector<Block> mBlocks;
    SpanList mLines;
};

}  // namespace morvane
