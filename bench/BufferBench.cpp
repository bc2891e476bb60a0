// cStringBuffer against std::u16string: 10 MiB of text from 20-unit pieces and from whole lines.
#include <malloc.h>

#include <cstdio>
#include <functional>
#include <vector>

#include "BenchCommon.h"
#include "text/cStringBuffer.h"

namespace morvane::bench {

namespace {

constexpr std::size_t kBufferUnits = 10u * 1024 * 1024 / sizeof(char16_t);

double TimeAppends(const std::function<std::size_t()>& body) {
    const auto t0 = Clock::now();
    Keep(body());
    return Seconds(t0);
}

// How the allocator treats a large block decides most of this benchmark: with glibc's default
// (a threshold that moves with what was freed before) the figures depend on the order of the
// turns. So both are measured with the threshold fixed: cold, every large block fresh pages from
// the kernel (as a generation meets them, building a big text once); warm, large blocks come
// from the heap and reuse pages touched before.
void SetAllocator(bool cold) {
    if (cold) {
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
        mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    } else {
        mallopt(M_MMAP_THRESHOLD, 512 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    }
}

struct BufferCase {
    const char* Name;
    std::function<std::size_t()> Buffer;
    std::function<std::size_t()> String;
};

// The same text made by each: from 20-unit pieces, and from whole lines.
std::vector<BufferCase> BufferCases() {
    static const Text piece = u"Public Const TDEF_Ab";  // 20 units
    static const Text line =
        u"Public Const TDEF_Customer_lngCustomerId                    As String = \"lngCustomerId\"";
    static const Text lineEnd = u"\r\n";
    return {
        {"20-unit pieces",
         [] {
             cStringBuffer b;
             while (static_cast<std::size_t>(b.Length()) < kBufferUnits) b.Append(piece);
             return static_cast<std::size_t>(b.Result().size());
         },
         [] {
             Text s;
             while (s.size() < kBufferUnits) s += piece;
             return Text(s).size();
         }},
        {"single lines",
         [] {
             cStringBuffer b;
             while (static_cast<std::size_t>(b.Length()) < kBufferUnits) b.AppendLine(line);
             return static_cast<std::size_t>(b.Result().size());
         },
         [] {
             Text s;
             while (s.size() < kBufferUnits) {
                 s += line;
                 s += lineEnd;
             }
             return Text(s).size();
         }},
    };
}

// One case in turns, its line printed; true when its ratio meets the target.
bool MeasureBufferCase(const BufferCase& c, int reps, bool cold) {
    std::vector<double> tb, ts;
    for (int i = 0; i < reps; ++i) {
        // Alternate which goes first, so that neither always meets a warm allocator.
        if (i % 2 == 0) {
            tb.push_back(TimeAppends(c.Buffer));
            ts.push_back(TimeAppends(c.String));
        } else {
            ts.push_back(TimeAppends(c.String));
            tb.push_back(TimeAppends(c.Buffer));
        }
    }
    const double ratio = Median(tb) / Median(ts);
    std::printf("  %-5s %-16s cStringBuffer %8.2f ms   u16string %8.2f ms   ratio %.3f  (target <= 1.1: %s)\n",
                cold ? "cold" : "warm", c.Name, Median(tb) * 1e3, Median(ts) * 1e3, ratio, Verdict(ratio <= 1.1));
    return ratio <= 1.1;
}

}  // namespace

int BenchBuffer(int reps) {
    std::printf("cStringBuffer against std::u16string, %zu units (10 MiB), median of %d turns\n", kBufferUnits, reps);
    bool ok = true;
    const std::vector<BufferCase> cases = BufferCases();
    for (const bool cold : {true, false}) {
        SetAllocator(cold);
        for (const auto& c : cases) ok = MeasureBufferCase(c, reps, cold) && ok;
    }
    return ok ? 0 : 1;
}

}  // namespace morvane::bench
