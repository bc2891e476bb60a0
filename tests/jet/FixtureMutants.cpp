/*
 * Builds a repeatable set of damaged Access files in memory and offers a full read of a database
 * to try them on. The seed files are read once into strings; for a mutant's number one of them is
 * chosen and copied, and one to four random edits are applied to the copy. The bytes of a mutant
 * follow from the order of the seed names and from the exact sequence of random draws, so a change
 * to either gives a different corpus. The reading part shares no state with the rest and reports a
 * failure by letting the exception through.
 */
#include "FixtureMutants.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace morvane::jettest {

// Of the properties only the names are read: the Value property of a table definition's field
// throws even in an undamaged file. The values are read from the records instead.
void WalkEverything(IDatabase& db) {
    for (auto& t : db.TableDefs()) {
        for (auto& p : t->Properties()) (void)p->Name();
        for (auto& f : t->Fields())
            for (auto& p : f->Properties()) (void)p->Name();
        auto rs = t->OpenRecordset();
        for (; !rs->IsEOF(); rs->MoveNext())
            for (auto& f : rs->Fields()) (void)f->Value();
    }
    for (auto& q : db.QueryDefs()) {
        (void)q->Fields();
        (void)q->Parameters();
    }
}

// The order counts: a mutant's number modulo the length of this list selects its seed. Inserting
// or moving a name changes what existing mutant numbers mean.
const std::vector<std::string>& MutantSeedNames() {
    static const std::vector<std::string> names = {
        "jackcess/queryTestV1997.mdb",  "jackcess/queryTestV2000.mdb",  "jackcess/testV1997.mdb",
        "jackcess/delColTestV2000.mdb", "mdb-reader/V2000-empty.mdb",   "mdbtools-testdata/DateTestDatabase.mdb",
        "jackcess/test2V2000.mdb",      "jackcess/queryTestV2010.accdb"};
    return names;
}

// Keeps the order of the names, so that index k here is the file of name k. A file that cannot be
// opened gives an empty string, which Mutate hands back as it is.
std::vector<std::string> ReadMutantSeeds() {
    std::vector<std::string> out;
    for (const auto& name : MutantSeedNames()) {
        std::ifstream in(std::string(MORVANE_ACCESS_FIXTURES) + "/" + name, std::ios::binary);
        out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return out;
}

// Needs at least one seed, since the index is taken modulo their number. With eight seeds, mutant
// 10 is made from seed 2 by a generator started with 0x5eed000a. The C++ standard fixes the output
// of mt19937, so the numbers are the same on all platforms.
std::string FixtureMutant(const std::vector<std::string>& seeds, int i) {
    std::mt19937 rng(static_cast<std::uint32_t>(0x5eed0000 + i));
    return Mutate(seeds[static_cast<std::size_t>(i) % seeds.size()], rng);
}

std::string Mutate(const std::string& seed, std::mt19937& rng) {
    std::string m = seed;
    // A zero byte at 0x14 marks the files with 2048-byte pages. The size is tested first, so the
    // byte is not read from a copy that is too short to have it.
    const std::size_t page = m.size() >= 4096 * 4 && m[0x14] != 0 ? 4096 : 2048;
    const std::size_t pages = m.size() / page;
    // Half of the draws stay within the first 24 pages, 49,152 bytes with small pages. The size is
    // read anew at each call because an earlier edit may have shortened the copy.
    auto pos = [&]() -> std::size_t {
        std::size_t limit = (rng() % 2) ? std::min(m.size(), page * 24) : m.size();
        return limit ? rng() % limit : 0;
    };
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits && !m.empty(); ++e) {
        switch (rng() % 7) {
        case 6: {
            // A page number past the end, or a row pointer to such a page (page << 8 | row).
            const std::uint32_t past = static_cast<std::uint32_t>(pages + rng() % 64);
            const std::uint32_t v = (rng() % 2) ? past : (past << 8) | (rng() % 4);
            const std::size_t at = pos();
            // Writes the lowest byte first. Near the end of the copy only the bytes that still fit
            // are written.
            for (int k = 0; k < 4 && at + k < m.size(); ++k) m[at + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
            break;
        }
        case 0:
        case 1:
            // Flips one to eight single bits, each at a place of its own draw. Two flips can meet
            // on the same bit and cancel out.
            for (int k = 0, n = 1 + static_cast<int>(rng() % 8); k < n; ++k)
                m[pos()] ^= static_cast<char>(1u << (rng() % 8));
            break;
        case 2: {
            static const std::uint32_t kInts[] = {0,       1,    0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u,
                                                  0xFFFFu, 4096, 2048,        0x3FFFFFFFu, 0x40000000u};
            std::uint32_t v = kInts[rng() % std::size(kInts)];
            // Clearing the lowest bit puts the value at an even offset: 4097 becomes 4096.
            std::size_t at = pos() & ~static_cast<std::size_t>(1);
            for (int k = 0; k < 4 && at + k < m.size(); ++k) m[at + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
            break;
        }
        // One time in three the new size is a whole number of pages, otherwise it is an arbitrary
        // offset. Either can be zero, and an empty copy ends the loop.
        case 3: m.resize(rng() % 3 == 0 ? (rng() % std::max<std::size_t>(pages, 1)) * page : pos()); break;
        case 4:
            if (pages > 1) std::memset(m.data() + (1 + rng() % (pages - 1)) * page, 0, page);
            break;
        case 5:
            if (pages > 2) {
                std::size_t from = rng() % pages, to = 1 + rng() % (pages - 1);
                std::memmove(m.data() + to * page, m.data() + from * page, page);
            }
            break;
        }
    }
    return m;
}

}  // namespace morvane::jettest
