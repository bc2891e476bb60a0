#include "ui/InfoLines.h"

#include <algorithm>

namespace morvane {

void InfoLines::SpanList::NextChunk() {
    const std::size_t chunk = mCount / kChunkLines;
    if (chunk == mChunks.size()) mChunks.push_back(std::make_unique_for_overwrite<Span[]>(kChunkLines));
    mNext = mChunks[chunk].get();
    mEnd = mNext + kChunkLines;
}

void InfoLines::SpanList::Append(const SpanList& other, std::size_t first, std::size_t end) {
    while (first < end) {
        if (mNext == mEnd) NextChunk();
        const Span* from = &other[first];
        const std::size_t n =
            std::min({end - first, kChunkLines - first % kChunkLines, static_cast<std::size_t>(mEnd - mNext)});
        mNext = std::copy(from, from + n, mNext);
        mCount += n;
        first += n;
    }
}

void InfoLines::SpanList::clear() noexcept {
    if (mChunks.size() > 1) mChunks.resize(1);
    mCount = 0;
    mNext = mEnd = nullptr;
}

InfoLines::InfoLines(std::initializer_list<TextView> lines) {
    for (const TextView line : lines) Append(line);
}

char16_t* InfoLines::Reserve(std::size_t size) {
    if (mBlocks.empty() || mBlocks.back().Capacity - mBlocks.back().Used < size) {
        // A line longer than a block has a block of its own.
        const std::size_t capacity = std::max(kBlockUnits, size);
        mBlocks.push_back({std::make_unique_for_overwrite<char16_t[]>(capacity), capacity, 0, mLines.size()});
    }
    return mBlocks.back().Units.get() + mBlocks.back().Used;
}

void InfoLines::Append(TextView line) {
    char16_t* out = Reserve(line.size());
    std::copy(line.begin(), line.end(), out);
    mBlocks.back().Used += line.size();
    mLines.push_back({out, line.size()});
}

void InfoLines::AppendReport(TextView text) {
    if (text.empty()) return;
    std::size_t start = 0;
    for (std::size_t end = 0; (end = text.find(u"\r\n", start)) != TextView::npos; start = end + 2) {
        Append(text.substr(start, end - start));
    }
    Append(text.substr(start));  // empty when the text ends with the pair
}

void InfoLines::Append(const InfoLines& lines) {
    for (std::size_t i = 0; i < lines.mLines.size(); ++i) Append(lines[i]);
}

void InfoLines::Take(InfoLines& other) {
    if (&other == this) return;
    std::size_t kept = 0;  // the blocks other keeps, moved to its front
    for (std::size_t b = 0; b < other.mBlocks.size(); ++b) {
        Block& block = other.mBlocks[b];
        const std::size_t first = block.FirstLine;
        const std::size_t end = b + 1 < other.mBlocks.size() ? other.mBlocks[b + 1].FirstLine : other.mLines.size();
        if (block.Used * 2 >= block.Capacity) {
            block.FirstLine = mLines.size();
            mLines.Append(other.mLines, first, end);
            mBlocks.push_back(std::move(block));
        } else {
            for (std::size_t line = first; line < end; ++line) Append(other[line]);
            if (kept != b) other.mBlocks[kept] = std::move(block);
            ++kept;
        }
    }
    other.mBlocks.resize(kept);
    other.Clear();
}

std::vector<Text> InfoLines::ToVector() const {
    std::vector<Text> lines;
    lines.reserve(mLines.size());
    for (std::size_t i = 0; i < mLines.size(); ++i) lines.emplace_back((*this)[i]);
    return lines;
}

void InfoLines::Clear() noexcept {
    mLines.clear();
    // One block of the usual size stays for the next lines.
    if (!mBlocks.empty() && mBlocks.front().Capacity == kBlockUnits) {
        mBlocks.resize(1);
        mBlocks.front().Used = 0;
        mBlocks.front().FirstLine = 0;
    } else {
        mBlocks.clear();
    }
}

}  // namespace morvane
