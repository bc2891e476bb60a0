#include "jet/decoder/JetIndex.h"

#include <string_view>
#include <unordered_set>

#include "jet/decoder/JetBytes.h"
#include "jet/decoder/JetCatalog.h"
#include "jet/format/JetPages.h"
#include "jet/format/JetTableLayout.h"
#include "jet/format/JetText.h"

namespace morvane::jetdecoder {

namespace {

using jetformat::kIndexColumns;
using jetformat::kNoColumn;
using jetformat::datapage::kRowDeleted;
using jetformat::datapage::kRowOffsetMask;
using jetformat::datapage::kRowOverflow;
// An index tree is shallow; a deeper one does not hold together.
constexpr int kMaxDepth = 16;

// Where the parts of a definition, of an index page and of a data page lie, by version.
struct Layout {
    const jetformat::TableDefLayout& Def;
    const jetformat::IndexPageLayout& Page;
    std::size_t DataRowCount;
};
const Layout kJet3{jetformat::kJet3TableDef, jetformat::kJet3IndexPage,
                   jetformat::datapage::RowCountAt(jetformat::JetVersion::Jet3)};
const Layout kJet4{jetformat::kJet4TableDef, jetformat::kJet4IndexPage,
                   jetformat::datapage::RowCountAt(jetformat::JetVersion::Jet4)};

std::uint32_t BigEndian(std::string_view b, std::size_t at, std::size_t n) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v = (v << 8) | bytes::U8(b, at + i);
    return v;
}

// A column name of a definition in ASCII lower case; empty when it holds anything else.
std::string AsciiLower(std::string_view raw, bool jet3) {
    std::string out;
    auto add = [&](unsigned unit) {
        if (unit >= 0x80) return false;
        out.push_back(static_cast<char>(unit >= 'A' && unit <= 'Z' ? unit - 'A' + 'a' : unit));
        return true;
    };
    if (jet3) {
        for (const char c : raw)
            if (!add(static_cast<unsigned char>(c))) return {};
        return out;
    }
    if (jetformat::IsCompressedText(raw)) {
        for (std::size_t i = 2; i < raw.size(); ++i)
            if (!add(bytes::U8(raw, i))) return {};
        return out;
    }
    if (raw.size() % 2 != 0) return {};
    for (std::size_t i = 0; i < raw.size(); i += 2)
        if (!add(bytes::U16(raw, i))) return {};
    return out;
}

struct Walk {
    const PageReader& Pages;
    const Layout& L;
    std::uint32_t PageCount;
    std::uint32_t Owner;
    std::unordered_set<std::uint32_t> Seen;
    std::vector<std::uint32_t> Rows;

    // The entries of an index page, each as its bytes' end offset; false when the page does not
    // hold together.
    bool Entries(std::string_view page, std::vector<std::size_t>& ends) const {
        ends.clear();
        if (page.size() <= L.Page.FirstEntry) return false;
        for (std::size_t at = L.Page.MaskAt; at < L.Page.FirstEntry; ++at) {
            const std::uint8_t bits = bytes::U8(page, at);
            for (unsigned bit = 0; bit < 8; ++bit) {
                if ((bits & (1u << bit)) == 0) continue;
                const std::size_t end = L.Page.FirstEntry + (at - L.Page.MaskAt) * 8 + bit;
                if (end > page.size()) return false;
                ends.push_back(end);
            }
        }
        return true;
    }

    bool Visit(std::uint32_t pageNumber, int depth) {
        if (depth > kMaxDepth || pageNumber == 0 || pageNumber >= PageCount) return false;
        if (!Seen.insert(pageNumber).second) return false;  // a loop
        const std::optional<std::string> bytesOfPage = Pages(pageNumber);
        if (!bytesOfPage) return false;
        const std::string_view page(*bytesOfPage);
        if (page.size() <= L.Page.FirstEntry) return false;
        const std::uint8_t type = bytes::U8(page, 0);
        if ((type != jetformat::kPageIndexNode && type != jetformat::kPageIndexLeaf) ||
            bytes::U32(page, L.Page.Owner) != Owner)
            return false;
        std::vector<std::size_t> ends;
        if (!Entries(page, ends)) return false;
        const std::size_t pointerSize =
            type == jetformat::kPageIndexLeaf ? jetformat::kIndexLeafPointer : jetformat::kIndexNodePointer;
        std::size_t start = L.Page.FirstEntry;
        for (const std::size_t end : ends) {
            if (end < start + pointerSize) return false;
            if (type == jetformat::kPageIndexLeaf) {
                Rows.push_back(BigEndian(page, end - 4, 4));
            } else if (!Visit(BigEndian(page, end - 4, 4), depth + 1)) {
                return false;
            }
            start = end;
        }
        if (type == jetformat::kPageIndexNode) {
            const std::uint32_t tail = bytes::U32(page, L.Page.Tail);
            if (tail != 0 && !Seen.count(tail) && !Visit(tail, depth + 1)) return false;
        }
        return true;
    }
};

}  // namespace

namespace {

// A table's definition as far as the index walk needs it.
struct Definition {
    std::string Bytes;
    std::vector<std::uint16_t> Numbers;  // col_num of each column, in stored order
    std::vector<std::string> Names;      // ASCII lower case (empty for any other name)
    std::vector<std::size_t> Blocks;     // where each column's block starts
    std::size_t IndexBlocks = 0;         // where the physical indexes' blocks start
    std::uint32_t RealIndexes = 0;
};

std::optional<Definition> ReadDefinition(const PageReader& pages, const jetformat::TableDefLayout& L, bool jet3,
                                         std::uint32_t pageCount, std::uint32_t first) {
    Definition d;
    // The first page whole, each further page after its 8-byte header.
    std::unordered_set<std::uint32_t> chain;
    for (std::uint32_t page = first; page != 0;) {
        if (page >= pageCount || !chain.insert(page).second) return std::nullopt;
        const std::optional<std::string> p = pages(page);
        if (!p || p->size() < jetformat::tdefpage::kHeaderSize || bytes::U8(*p, 0) != jetformat::kPageTableDef)
            return std::nullopt;
        d.Bytes.append(d.Bytes.empty() ? std::string_view(*p)
                                       : std::string_view(*p).substr(jetformat::tdefpage::kHeaderSize));
        page = bytes::U32(*p, jetformat::tdefpage::kNextPageAt);
    }
    const std::string_view b(d.Bytes);
    if (!bytes::Holds(b, 0, L.ColsStart)) return std::nullopt;
    const std::uint16_t numCols = bytes::U16(b, L.NumCols);
    d.RealIndexes = bytes::U32(b, L.NumRealIdx);
    if (d.RealIndexes > b.size() / L.IdxBlockSize) return std::nullopt;
    std::size_t at = L.ColsStart + d.RealIndexes * L.RealIdxSize;
    if (!bytes::Holds(b, at, std::size_t{numCols} * L.ColSize)) return std::nullopt;
    for (std::uint16_t c = 0; c < numCols; ++c, at += L.ColSize) {
        d.Blocks.push_back(at);
        d.Numbers.push_back(bytes::U16(b, at + L.ColNum));
    }
    for (std::uint16_t c = 0; c < numCols; ++c) {
        if (!bytes::Holds(b, at, L.NameLenSize)) return std::nullopt;
        const std::size_t len = L.NameLenSize == 1 ? bytes::U8(b, at) : bytes::U16(b, at);
        at += L.NameLenSize;
        if (!bytes::Holds(b, at, len)) return std::nullopt;
        d.Names.push_back(AsciiLower(b.substr(at, len), jet3));
        at += len;
    }
    if (!bytes::Holds(b, at, std::size_t{d.RealIndexes} * L.IdxBlockSize)) return std::nullopt;
    d.IndexBlocks = at;
    return d;
}

std::optional<std::size_t> ColumnNamed(const Definition& d, const std::string& name) {
    const std::string wanted = AsciiLower(name, true);
    for (std::size_t c = 0; c < d.Names.size(); ++c)
        if (!wanted.empty() && d.Names[c] == wanted) return c;
    return std::nullopt;
}

std::optional<std::vector<std::uint32_t>> RowOrder(const PageReader& pages, const Layout& L, std::uint32_t pageCount,
                                                   std::uint32_t definitionPage, const Definition& d,
                                                   const std::vector<std::string>& columns) {
    std::vector<std::uint16_t> wanted;
    for (const std::string& name : columns) {
        const auto c = ColumnNamed(d, name);
        if (!c) return std::nullopt;
        wanted.push_back(d.Numbers[*c]);
    }
    // The physical index over exactly those columns, in that order.
    const std::string_view b(d.Bytes);
    std::optional<std::uint32_t> root;
    for (std::uint32_t i = 0; i < d.RealIndexes && !root; ++i) {
        const std::size_t at = d.IndexBlocks + i * L.Def.IdxBlockSize;
        std::vector<std::uint16_t> indexed;
        for (std::size_t slot = 0; slot < kIndexColumns; ++slot) {
            const std::uint16_t number = bytes::U16(b, at + L.Def.IdxColumnsAt + slot * jetformat::kIndexColumnSlot);
            if (number != kNoColumn) indexed.push_back(number);
        }
        if (indexed == wanted) root = bytes::U32(b, at + L.Def.IdxRootAt);
    }
    if (!root) return std::nullopt;
    Walk walk{pages, L, pageCount, definitionPage, {}, {}};
    if (!walk.Visit(*root, 0)) return std::nullopt;
    return std::move(walk.Rows);
}

// The last page read, kept: index entries of neighbouring names often lie on one data page.
class LastPage {
public:
    explicit LastPage(const PageReader& pages) : mPages(pages) {}
    // The page's bytes, valid until the next call; nothing where the reader gives none.
    const std::string* At(std::uint32_t page) {
        if (page != mNumber || !mBytes) {
            mBytes = mPages(page);
            mNumber = page;
        }
        return mBytes ? &*mBytes : nullptr;
    }

private:
    const PageReader& mPages;
    std::uint32_t mNumber = 0;
    std::optional<std::string> mBytes;
};

// The bytes of the row a pointer names, following an overflow pointer once, valid until the
// next page is read; nothing when the row is deleted or lies outside its page.
std::optional<std::string_view> RowBytes(LastPage& pages, const Layout& L, std::uint32_t pointer, std::uint32_t owner,
                                         int hops = 0) {
    const std::string* const page = pages.At(jetformat::SplitRowPointer(pointer).Page);
    if (!page) return std::nullopt;
    const std::string_view p(*page);
    const unsigned row = jetformat::SplitRowPointer(pointer).Row;
    if (!bytes::Holds(p, L.DataRowCount, 2) || bytes::U8(p, 0) != jetformat::kPageData ||
        bytes::U32(p, jetformat::datapage::kOwnerAt) != owner)
        return std::nullopt;
    const std::uint16_t count = bytes::U16(p, L.DataRowCount);
    if (row >= count || !bytes::Holds(p, L.DataRowCount + 2, std::size_t{count} * 2)) return std::nullopt;
    const std::uint16_t offset = bytes::U16(p, L.DataRowCount + 2 + row * 2);
    const std::size_t start = offset & kRowOffsetMask;
    const std::size_t end = row == 0 ? p.size() : bytes::U16(p, L.DataRowCount + row * 2) & kRowOffsetMask;
    // The row an overflow pointer leads to is flagged deleted, so that a walk of its page passes
    // it over; reached through the pointer it is the row.
    if (((offset & kRowDeleted) != 0 && hops == 0) || start >= end || end > p.size()) return std::nullopt;
    if ((offset & kRowOverflow) != 0) {
        if (hops > 0 || end - start < 4) return std::nullopt;
        return RowBytes(pages, L, bytes::U32(p, start), owner, hops + 1);
    }
    return p.substr(start, end - start);
}

}  // namespace

std::optional<std::vector<std::uint32_t>> IndexRowOrder(const PageReader& pages, bool jet3, std::uint32_t pageCount,
                                                        std::uint32_t definitionPage,
                                                        const std::vector<std::string>& columns) {
    const Layout& L = jet3 ? kJet3 : kJet4;
    const auto d = ReadDefinition(pages, L.Def, jet3, pageCount, definitionPage);
    if (!d) return std::nullopt;
    return RowOrder(pages, L, pageCount, definitionPage, *d, columns);
}

std::optional<std::vector<std::int32_t>> CatalogIdsInNameOrder(const PageReader& pages, bool jet3,
                                                               std::uint32_t pageCount) {
    const Layout& L = jet3 ? kJet3 : kJet4;
    const auto d = ReadDefinition(pages, L.Def, jet3, pageCount, kCatalogPage);
    if (!d) return std::nullopt;
    const auto rows =
        RowOrder(pages, L, pageCount, kCatalogPage, *d,
                 {std::string(jetformat::catalogcol::kParentId), std::string(jetformat::catalogcol::kName)});
    const auto id = ColumnNamed(*d, std::string(jetformat::catalogcol::kId));
    if (!rows || !id) return std::nullopt;
    // Id is a fixed Long column: its value lies at its fixed offset after the row's column count.
    const std::string_view b(d->Bytes);
    const std::size_t block = d->Blocks[*id];
    if (bytes::U8(b, block + L.Def.ColType) != jetformat::jettype::kLong ||
        (bytes::U8(b, block + L.Def.ColFlags) & jetformat::kColumnFixed) == 0)
        return std::nullopt;
    const std::size_t at = L.Def.RowCountSize + bytes::U16(b, block + L.Def.ColFixed);
    LastPage cached(pages);
    std::vector<std::int32_t> ids;
    ids.reserve(rows->size());
    for (const std::uint32_t pointer : *rows) {
        const auto row = RowBytes(cached, L, pointer, kCatalogPage);
        if (!row || !bytes::Holds(*row, at, 4)) return std::nullopt;
        ids.push_back(static_cast<std::int32_t>(bytes::U32(*row, at)));
    }
    return ids;
}

}  // namespace morvane::jetdecoder
