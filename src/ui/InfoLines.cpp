#include "ui/InfoLines.h"

#include <algorithm>

namespace morvane {

InfoLines::InfoLines(std::initializer_list<TextView> lines) {
    for (const TextView line : lines) Append(line);
}

char16_t* InfoLines::Reserve(std::size_t size) {
    if (mBlocks.empty() || mBlocks.back().Capacity - mUsed < size) {
        // A line longer than a block has a block of its own.
        const std::size_t capacity = std::max(kBlockUnits, size);
        mBlocks.push_back({std::make_unique_for_overwrite<char16_t[]>(capacity), capacity});
        mUsed = 0;
    }
    return mBlocks.back().Units.get() + mUsed;
}

void InfoLines::Append(TextView line) {
    char16_t* out = Reserve(line.size());
    std::copy(line.begin(), line.end(), out);
    mUsed += line.size();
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
    for (const Span& line : lines.mLines) Append(TextView(line.Data, line.Size));
}

std::vector<Text> InfoLines::ToVector() const {
    std::vector<Text> lines;
    lines.reserve(mLines.size());
    for (const Span& line : mLines) lines.emplace_back(line.Data, line.Size);
    return lines;
}

void InfoLines::Clear() noexcept {
    mLines.clear();
    mUsed = 0;
    // One block of the usual size stays for the next lines.
    if (!mBlocks.empty() && mBlocks.front().Capacity == kBlockUnits) {
        mBlocks.resize(1);
    } else {
        mBlocks.clear();
    }
}

}  // namespace morvane
