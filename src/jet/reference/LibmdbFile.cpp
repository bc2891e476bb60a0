#include "jet/reference/LibmdbFile.h"

#include <cerrno>
#include <unordered_set>

#include <unistd.h>

#include "jet/format/JetPages.h"
#include "jet/format/JetTableLayout.h"
#include "jet/format/JetText.h"
#include "jet/format/LittleEndian.h"
#include "jet/reading/JetBackend.h"
#include "text/Text.h"

namespace morvane::jetreader {

using jetformat::Le16;
using jetformat::Le32;
namespace tdefpage = jetformat::tdefpage;
namespace usagemap = jetformat::usagemap;

namespace {

constexpr unsigned char kDefinitionPage = jetformat::kPageTableDef;

const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

}  // namespace

LibmdbFile::~LibmdbFile() {
    if (Mdb) mdb_close(Mdb);
    if (Fd >= 0) ::close(Fd);
}

bool LibmdbFile::ReadPage(std::uint32_t page, std::string& out) const {
    if (!InFile(page)) return false;
    const std::uint64_t at = std::uint64_t{page} * PageSize;
    if (Fd < 0) {
        if (at + PageSize > Buffer.size()) return false;
        out.assign(Buffer, static_cast<std::size_t>(at), PageSize);
        return true;
    }
    out.resize(PageSize);
    std::size_t got = 0;
    while (got < PageSize) {
        const ssize_t n = ::pread(Fd, out.data() + got, PageSize - got, static_cast<off_t>(at + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// Every page of the table definition that starts on the given page lies in the file and is a
// definition page; the chain of continuation pages ends. Throws DamagedFile naming the table.
// definition receives the definition's bytes: the first page whole, then each continuation
// page after its 8-byte header.
void CheckDefinitionPages(const LibmdbFile& file, const std::string& name, std::uint32_t first, std::string& firstPage,
                          std::string& definition) {
    if (first == 0 || !file.InFile(first))
        throw DamagedFile("table definition of " + name + " lies past the end of the file");
    std::unordered_set<std::uint32_t> seen;
    std::string page;
    for (std::uint32_t at = first; at != 0;) {
        if (!file.InFile(at)) throw DamagedFile("table definition of " + name + " continues past the end of the file");
        if (!seen.insert(at).second) throw DamagedFile("table definition of " + name + " loops");
        if (!file.ReadPage(at, page) || page.size() < tdefpage::kHeaderSize || Bytes(page)[0] != kDefinitionPage)
            throw DamagedFile("table definition of " + name + " unreadable");
        if (at == first) {
            firstPage = page;
            definition = page;
        } else {
            definition.append(page, tdefpage::kHeaderSize, std::string::npos);
        }
        at = Le32(Bytes(page) + tdefpage::kNextPageAt);
    }
}

// The column names as the definition stores them, each with the column's number, in stored
// order; none when the definition does not hold together (libmdb has read it, so its names
// stand then). libmdb ends a name at a NUL; these are whole.
std::vector<std::pair<unsigned, std::string>> StoredColumnNames(const std::string& def, const MdbFormatConstants& fmt,
                                                                bool jet3) {
    std::vector<std::pair<unsigned, std::string>> out;
    auto in = [&](std::size_t at, std::size_t n) { return at <= def.size() && n <= def.size() - at; };
    if (!in(fmt.tab_num_cols_offset, 2) || !in(fmt.tab_num_ridxs_offset, 4)) return out;
    const unsigned columns = Le16(Bytes(def) + fmt.tab_num_cols_offset);
    const std::uint64_t realIndexes = Le32(Bytes(def) + fmt.tab_num_ridxs_offset);
    std::uint64_t at = fmt.tab_cols_start_offset + realIndexes * fmt.tab_ridx_entry_size;
    const std::uint64_t entries = at;
    at += std::uint64_t{columns} * fmt.tab_col_entry_size;
    if (at > def.size()) return out;
    for (unsigned c = 0; c < columns; ++c) {
        const std::size_t entry = static_cast<std::size_t>(entries + std::uint64_t{c} * fmt.tab_col_entry_size);
        if (!in(entry + fmt.col_num_offset, 1)) return {};
        const std::size_t lengthBytes = jet3 ? 1 : 2;
        if (!in(static_cast<std::size_t>(at), lengthBytes)) return {};
        const std::size_t length = jet3 ? Bytes(def)[at] : Le16(Bytes(def) + at);
        at += lengthBytes;
        if (!in(static_cast<std::size_t>(at), length)) return {};
        out.emplace_back(
            Bytes(def)[entry + fmt.col_num_offset],
            jetformat::JetTextToUtf8(std::string_view(def).substr(static_cast<std::size_t>(at), length), jet3));
        at += length;
    }
    return out;
}

// A column name of no character or of more than Jet's 64 is a length that does not hold
// (libmdb takes it as it stands).
void CheckColumnNames(const std::string& table, const std::vector<std::pair<unsigned, std::string>>& names) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::size_t units = Utf8ToText(names[i].second).size();
        const std::string what = "table definition of " + table + ": column " + std::to_string(i + 1);
        if (units == 0) throw DamagedFile(what + " has an empty name");
        if (units > jetformat::kMaxNameLength)
            throw DamagedFile(what + " has a name of " + std::to_string(units) + " characters (at most " +
                              std::to_string(jetformat::kMaxNameLength) + ")");
    }
}

// A row pointer of the definition (page in the upper three bytes) lies in the file.
void CheckRowPointer(const LibmdbFile& file, const std::string& what, const std::string& firstPage,
                     std::size_t offset) {
    if (offset + 4 > firstPage.size()) throw DamagedFile(what + " unreadable");
    const std::uint32_t page = jetformat::SplitRowPointer(Le32(Bytes(firstPage) + offset)).Page;
    if (!file.InFile(page)) throw DamagedFile(what + " lies past the end of the file");
}

// Every data page the usage map names lies in the file, as do the map's own pages (a map of
// type 1 lists the pages that hold its bitmaps).
void CheckUsageMap(const LibmdbFile& file, const std::string& name, const unsigned char* map, std::size_t size) {
    auto bitmap = [&](std::uint64_t firstPage, const unsigned char* bits, std::size_t bytes) {
        for (std::size_t i = 0; i < bytes; ++i) {
            if (!bits[i]) continue;
            for (int b = 0; b < 8; ++b)
                if ((bits[i] >> b) & 1) {
                    const std::uint64_t page = firstPage + i * 8 + static_cast<unsigned>(b);
                    if (page >= file.PageCount)
                        throw DamagedFile("usage map of " + name + " names a page past the end of the file");
                }
        }
    };
    if (map[0] == usagemap::kInline) {
        constexpr std::size_t bits = usagemap::kInlineBitmapAt;
        if (size < bits) throw DamagedFile("usage map of " + name + " cut short");
        bitmap(Le32(map + usagemap::kInlineStartAt), map + bits, size - bits);
        return;
    }
    if (map[0] != usagemap::kPages) return;  // libmdb finds no page in a map of another type
    const std::size_t perPage = usagemap::PagesPerBitmapPage(file.PageSize);
    constexpr std::size_t list = usagemap::kPagesListAt, header = usagemap::kBitmapPageHeader;
    std::string page;
    for (std::size_t i = 0; list + 4 * i + 4 <= size; ++i) {
        const std::uint32_t at = Le32(map + list + 4 * i);
        if (at == 0) continue;
        if (!file.ReadPage(at, page)) throw DamagedFile("usage map of " + name + " continues past the end of the file");
        bitmap(std::uint64_t{i} * perPage, Bytes(page) + header, page.size() - header);
    }
}

}  // namespace morvane::jetreader
