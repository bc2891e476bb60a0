#include "cli/LineDiff.h"

#include <algorithm>
#include <cstdint>

namespace morvane {

namespace {

using Lines = std::vector<std::string>;
// v[-d..d] as it was after each step d of the forward search.
using SearchTrace = std::vector<std::vector<std::int64_t>>;

// Which diagonal the furthest path to diagonal k came from: k + 1 (down, an insertion) or
// k - 1 (right, a deletion). at(k) is the furthest x on diagonal k after the step before.
template <class At>
bool ComesFromAbove(std::int64_t k, std::int64_t d, At&& at) {
    return k == -d || (k != d && at(k - 1) < at(k + 1));
}

// Myers' greedy forward search on a[aLo..aLo+n) and b[bLo..bLo+m): the edit distance, or -1 when
// it exceeds maxD; trace gets every step's furthest points.
std::int64_t SearchForward(const Lines& a, const Lines& b, std::size_t aLo, std::size_t bLo, std::int64_t n,
                           std::int64_t m, std::int64_t maxD, SearchTrace& trace) {
    const std::int64_t offset = maxD + 1;
    std::vector<std::int64_t> v(static_cast<std::size_t>(2 * maxD + 3), 0);
    auto at = [&](std::int64_t k) { return v[static_cast<std::size_t>(offset + k)]; };
    for (std::int64_t d = 0; d <= maxD; ++d) {
        bool reached = false;
        for (std::int64_t k = -d; k <= d && !reached; k += 2) {
            std::int64_t x = ComesFromAbove(k, d, at) ? at(k + 1) : at(k - 1) + 1;
            std::int64_t y = x - k;
            while (x < n && y < m && a[aLo + x] == b[bLo + y]) {
                ++x;
                ++y;
            }
            v[static_cast<std::size_t>(offset + k)] = x;
            reached = x >= n && y >= m;
        }
        trace.emplace_back(v.begin() + (offset - d), v.begin() + (offset + d + 1));
        if (reached) return d;
    }
    return -1;
}

// The script of the search that reached (n, m) at step found, from its trace, appended to out
// in order.
void WalkBack(const SearchTrace& trace, std::int64_t found, std::size_t aLo, std::size_t bLo, std::int64_t n,
              std::int64_t m, std::vector<LineEdit>& out) {
    std::vector<LineEdit> reversed;
    std::int64_t x = n;
    std::int64_t y = m;
    auto push = [&](EditKind kind) {
        reversed.push_back({kind, aLo + static_cast<std::size_t>(x), bLo + static_cast<std::size_t>(y)});
    };
    for (std::int64_t d = found; d > 0; --d) {
        const std::vector<std::int64_t>& prev = trace[static_cast<std::size_t>(d - 1)];
        auto at = [&](std::int64_t k) { return prev[static_cast<std::size_t>(k + (d - 1))]; };
        const std::int64_t k = x - y;
        const std::int64_t prevK = ComesFromAbove(k, d, at) ? k + 1 : k - 1;
        const std::int64_t prevX = at(prevK);
        const std::int64_t prevY = prevX - prevK;
        while (x > prevX && y > prevY) {
            --x;
            --y;
            push(EditKind::Keep);
        }
        if (x == prevX) {
            --y;
            push(EditKind::Insert);
        } else {
            --x;
            push(EditKind::Delete);
        }
    }
    while (x > 0 && y > 0) {
        --x;
        --y;
        push(EditKind::Keep);
    }
    out.insert(out.end(), reversed.rbegin(), reversed.rend());
}

// Myers' diff of a[aLo..aHi) and b[bLo..bHi); appends the script or returns false when the
// distance exceeds maxDistance.
bool MyersMiddle(const Lines& a, const Lines& b, std::size_t aLo, std::size_t aHi, std::size_t bLo, std::size_t bHi,
                 std::size_t maxDistance, std::vector<LineEdit>& out) {
    const auto n = static_cast<std::int64_t>(aHi - aLo);
    const auto m = static_cast<std::int64_t>(bHi - bLo);
    const std::int64_t maxD = std::min<std::int64_t>(n + m, static_cast<std::int64_t>(maxDistance));
    SearchTrace trace;
    const std::int64_t found = SearchForward(a, b, aLo, bLo, n, m, maxD, trace);
    if (found < 0) return false;
    WalkBack(trace, found, aLo, bLo, n, m, out);
    return true;
}

}  // namespace

std::vector<LineEdit> DiffLines(const std::vector<std::string>& a, const std::vector<std::string>& b,
                                std::size_t maxDistance) {
    std::size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
    std::size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;

    std::vector<LineEdit> edits;
    edits.reserve(std::max(a.size(), b.size()));
    for (std::size_t i = 0; i < head; ++i) edits.push_back({EditKind::Keep, i, i});

    const std::size_t aHi = a.size() - tail;
    const std::size_t bHi = b.size() - tail;
    if (!MyersMiddle(a, b, head, aHi, head, bHi, maxDistance, edits)) {
        for (std::size_t i = head; i < aHi; ++i) edits.push_back({EditKind::Delete, i, head});
        for (std::size_t j = head; j < bHi; ++j) edits.push_back({EditKind::Insert, aHi, j});
    }
    for (std::size_t t = tail; t > 0; --t) edits.push_back({EditKind::Keep, a.size() - t, b.size() - t});

    // Deletions before insertions within every run of changes.
    for (std::size_t i = 0; i < edits.size();) {
        if (edits[i].Kind == EditKind::Keep) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < edits.size() && edits[j].Kind != EditKind::Keep) ++j;
        std::stable_partition(edits.begin() + static_cast<std::ptrdiff_t>(i),
                              edits.begin() + static_cast<std::ptrdiff_t>(j),
                              [](const LineEdit& e) { return e.Kind == EditKind::Delete; });
        i = j;
    }
    return edits;
}

namespace {

std::string RangeText(std::size_t start, std::size_t count) {
    // diff -u: "start,count", "start" alone for one line, and for no line the line before.
    if (count == 1) return std::to_string(start + 1);
    if (count == 0) return std::to_string(start) + ",0";
    return std::to_string(start + 1) + "," + std::to_string(count);
}

}  // namespace

std::string FormatUnifiedDiff(const std::vector<LineEdit>& edits, const UnifiedSide& oldSide,
                              const UnifiedSide& newSide, std::size_t context) {
    std::vector<std::size_t> changes;
    for (std::size_t i = 0; i < edits.size(); ++i) {
        if (edits[i].Kind != EditKind::Keep) changes.push_back(i);
    }
    if (changes.empty()) return {};

    std::string out = "--- " + oldSide.Label + "\n+++ " + newSide.Label + "\n";
    auto emitLine = [&](char mark, const UnifiedSide& side, std::size_t index) {
        out += mark;
        out += side.Lines[index];
        out += '\n';
        if (side.MissingFinalNewline && index + 1 == side.Lines.size()) out += "\\ No newline at end of file\n";
    };

    std::size_t scanned = 0;  // edits before this index are counted in oldBefore and newBefore
    std::size_t oldBefore = 0;
    std::size_t newBefore = 0;
    std::size_t c = 0;
    while (c < changes.size()) {
        // A hunk takes every following change whose gap of kept lines is at most 2 * context.
        std::size_t last = c;
        while (last + 1 < changes.size() && changes[last + 1] - changes[last] - 1 <= 2 * context) ++last;
        const std::size_t from = changes[c] >= context ? changes[c] - context : 0;
        const std::size_t to = std::min(edits.size(), changes[last] + context + 1);

        // Where the hunk starts in each file: the lines consumed before it.
        for (; scanned < from; ++scanned) {
            if (edits[scanned].Kind != EditKind::Insert) ++oldBefore;
            if (edits[scanned].Kind != EditKind::Delete) ++newBefore;
        }
        const std::size_t oldStart = oldBefore;
        const std::size_t newStart = newBefore;
        std::size_t oldCount = 0;
        std::size_t newCount = 0;
        for (std::size_t i = from; i < to; ++i) {
            if (edits[i].Kind != EditKind::Insert) ++oldCount;
            if (edits[i].Kind != EditKind::Delete) ++newCount;
        }
        out += "@@ -" + RangeText(oldStart, oldCount) + " +" + RangeText(newStart, newCount) + " @@\n";
        for (std::size_t i = from; i < to; ++i) {
            const LineEdit& e = edits[i];
            switch (e.Kind) {
            case EditKind::Keep: emitLine(' ', oldSide, e.OldIndex); break;
            case EditKind::Delete: emitLine('-', oldSide, e.OldIndex); break;
            case EditKind::Insert: emitLine('+', newSide, e.NewIndex); break;
            }
        }
        c = last + 1;
    }
    return out;
}

}  // namespace morvane
