#pragma once
// The libmdb file of the reference reader's libmdb backend, and the checks that keep every page
// number libmdb is given inside the file (libmdb follows whatever a damaged file names). Seen
// only by the libmdb backend's files (LibmdbBackend.cpp, LibmdbFile.cpp).

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <mdbtools.h>
}

namespace morvane::jetreader {

// The libmdb file, shared by the backend and its open tables.
//
// libmdb keeps the number of the page it last tried to read as its current page even when the
// read failed, and answers the next read of that number from its buffer: with the bytes of
// whatever page it read before. So no page number goes to libmdb unchecked: the definition's
// pages, its usage maps and the data pages they name, and the pages of long values are checked
// against the file's page count first (and read here, where their links are followed), and
// libmdb's current page is forgotten before every table is opened.
struct LibmdbFile {
    MdbHandle* Mdb = nullptr;
    std::string Buffer;  // the file for OpenBuffer
    int Fd = -1;         // the file for OpenFile, read here to check links
    std::uint32_t PageSize = 0;
    std::uint32_t PageCount = 0;          // whole pages in the file
    std::deque<MdbCatalogEntry> Entries;  // kept alive for the open table definitions
    std::vector<char> Bind = std::vector<char>(4 * MDB_PGSIZE);

    LibmdbFile() = default;
    LibmdbFile(const LibmdbFile&) = delete;
    LibmdbFile& operator=(const LibmdbFile&) = delete;
    ~LibmdbFile();

    [[nodiscard]] bool InFile(std::uint32_t page) const { return page < PageCount; }

    // The page's bytes; false when it lies past the end or cannot be read.
    [[nodiscard]] bool ReadPage(std::uint32_t page, std::string& out) const;

    void ForgetCurrentPage() const {
        // Page 0 is never taken from the buffer: the next read reads.
        if (Mdb) Mdb->cur_pg = 0;
    }
};

// Every page of the table definition that starts on the given page lies in the file and is a
// definition page; the chain of continuation pages ends. Throws DamagedFile naming the table.
// definition receives the definition's bytes: the first page whole, then each continuation
// page after its 8-byte header.
void CheckDefinitionPages(const LibmdbFile& file, const std::string& name, std::uint32_t first, std::string& firstPage,
                          std::string& definition);

// The column names as the definition stores them, each with the column's number, in stored
// order; none when the definition does not hold together (libmdb has read it, so its names
// stand then). libmdb ends a name at a NUL; these are whole.
std::vector<std::pair<unsigned, std::string>> StoredColumnNames(const std::string& def, const MdbFormatConstants& fmt,
                                                                bool jet3);

// A column name of no character or of more than Jet's 64 is a length that does not hold
// (libmdb takes it as it stands).
void CheckColumnNames(const std::string& table, const std::vector<std::pair<unsigned, std::string>>& names);

// A row pointer of the definition (page in the upper three bytes) lies in the file.
void CheckRowPointer(const LibmdbFile& file, const std::string& what, const std::string& firstPage, std::size_t offset);

// Every data page the usage map names lies in the file, as do the map's own pages (a map of
// type 1 lists the pages that hold its bitmaps).
void CheckUsageMap(const LibmdbFile& file, const std::string& name, const unsigned char* map, std::size_t size);

}  // namespace morvane::jetreader
