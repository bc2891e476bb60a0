#pragma once
// Index pages: the order in which an index lists the rows of its table. The engine keeps the
// catalog (MSysObjects) indexed on (ParentId, Name) with its own sort keys, so the order of that
// index's entries is the engine's name order, which no rule of ours reproduces exactly.
//
// An index's definition lies in its table's definition (after the columns and their names:
// per physical index the numbers of its columns and its root page). Its pages form a tree: node
// pages (type 0x03) and leaf pages (type 0x04), each with a bit mask that marks where its entries
// end; an entry ends with the row it stands for (3-byte page, 1-byte row, both most significant
// byte first), an entry of a node page also with its child page (4 bytes, the same order). A
// node page's tail page holds the entries after all its own. Only the row pointers are read
// here; the sort keys are the engine's and are not decoded.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace morvane::jetdecoder {

// A page's bytes as stored (unscrambled), or nothing when it lies past the end of the file or
// cannot be read.
using PageReader = std::function<std::optional<std::string>(std::uint32_t page)>;

// The rows of the table whose definition starts on definitionPage, as row pointers (page << 8 |
// row), in the order of its physical index over exactly the named columns (in that order).
// Nothing when the table has no such index, or when the definition or the index pages do not
// hold together (a page of the wrong type or owner, a loop, a mask or an entry outside its page):
// the caller then keeps an order of its own. Every walk is bounded by pageCount.
[[nodiscard]] std::optional<std::vector<std::uint32_t>> IndexRowOrder(const PageReader& pages, bool jet3,
                                                                      std::uint32_t pageCount,
                                                                      std::uint32_t definitionPage,
                                                                      const std::vector<std::string>& columns);

// The Ids of the catalog's rows (MSysObjects.Id, unique to each object) in the order of its
// index on (ParentId, Name); nothing where IndexRowOrder gives nothing or a row it names cannot
// be read.
[[nodiscard]] std::optional<std::vector<std::int32_t>> CatalogIdsInNameOrder(const PageReader& pages, bool jet3,
                                                                             std::uint32_t pageCount);

}  // namespace morvane::jetdecoder
