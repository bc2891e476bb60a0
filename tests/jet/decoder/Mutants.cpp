/*
 * Makes a damaged copy of a Jet file by applying one to three random edits, all drawn from the
 * caller's generator. The page size comes from the version byte, and definition and data pages are
 * located in the undamaged copy first, so that edits can aim at their pointers. A seed of fewer
 * than three whole pages comes back unchanged.
 */
#include "Mutants.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace morvane::decodertest {

namespace {

// Stops at the end of the string, because the offsets come from the whole seed and an earlier edit
// may have cut the page away.
void Put32(std::string& m, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4 && at + k < m.size(); ++k) m[at + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
}

std::vector<std::size_t> PagesOfType(const std::string& m, std::size_t page, unsigned char type) {
    std::vector<std::size_t> out;
    // Page 0 is the header and is passed over, as is a partial page at the end.
    for (std::size_t p = 1; (p + 1) * page <= m.size(); ++p)
        if (static_cast<unsigned char>(m[p * page]) == type) out.push_back(p);
    return out;
}

}  // namespace

std::string Mutate(const std::string& seed, std::mt19937& rng) {
    std::string m = seed;
    if (m.size() < 0x20) return m;
    const std::size_t page = m[0x14] == 0 ? 2048 : 4096;
    const std::size_t pages = m.size() / page;
    if (pages < 3) return m;
    auto pick = [&](const std::vector<std::size_t>& v) { return v[rng() % v.size()]; };
    // Between the first missing page and 63 pages beyond it.
    const std::uint32_t past = static_cast<std::uint32_t>(pages + rng() % 64);
    const std::vector<std::size_t> defs = PagesOfType(m, page, 0x02), data = PagesOfType(m, page, 0x01);
    const int edits = 1 + static_cast<int>(rng() % 3);
    for (int e = 0; e < edits; ++e) {
        switch (rng() % 7) {
        case 0:  // cut at a page boundary
            // Keeps 2 to pages pages. After an earlier cut this can also lengthen the copy again,
            // with zero bytes.
            m.resize((2 + rng() % (pages - 1)) * page);
            break;
        case 1:  // a definition chain that loops or leaves the file
            if (!defs.empty()) {
                const std::size_t d = pick(defs);
                Put32(m, d * page + 4, rng() % 2 ? static_cast<std::uint32_t>(d) : past);
            }
            break;
        case 2:  // a usage map pointer past the end
            if (!defs.empty()) Put32(m, pick(defs) * page + (page == 2048 ? 0x23 : 0x37), (past << 8) | (rng() % 4));
            break;
        case 3:  // a row pointer (overflow, long value, map) somewhere in a data page
            if (!data.empty()) {
                const std::size_t d = pick(data);
                // The offset lies between 14 and page - 5, so all four bytes stay on the page.
                const std::size_t at = d * page + 14 + rng() % (page - 18);
                Put32(m, at,
                      rng() % 2 ? ((past << 8) | (rng() % 8)) : ((static_cast<std::uint32_t>(d) << 8) | (rng() % 4)));
            }
            break;
        case 4:  // a row offset with flags or out of the page
            if (!data.empty()) {
                const std::size_t at = pick(data) * page + (page == 2048 ? 10 : 14) + 2 * (rng() % 8);
                m[at + 1] = static_cast<char>(m[at + 1] ^ (1u << (4 + rng() % 4)));
            }
            break;
        default: {  // bit flips in the first pages
            const std::size_t limit = std::min(m.size(), page * 24);
            for (int k = 0, n = 1 + static_cast<int>(rng() % 8); k < n; ++k)
                m[rng() % limit] ^= static_cast<char>(1u << (rng() % 8));
            break;
        }
        }
        if (m.size() < 3 * page) break;
    }
    return m;
}

}  // namespace morvane::decodertest
