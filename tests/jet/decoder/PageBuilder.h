#pragma once
// Small Jet files built page by page for the structures the fixtures do not show (Jet 3 rows
// past 256 bytes, overflow rows, long value chains, scrambled pages) and for damage placed on
// purpose.

#include <cstdint>
#include <string>
#include <vector>

#include "jet/decoder/JetFile.h"

namespace morvane::decodertest {

class PageBuilder {
public:
    // A header page for format (its masked area written so that it reads back as given:
    // database key, and a Jet 3 password byte), then pages - 1 empty pages.
    PageBuilder(jetdecoder::JetFormat format, std::uint32_t pages, std::uint32_t key = 0, bool password = false);

    [[nodiscard]] std::size_t PageSize() const { return mPageSize; }
    [[nodiscard]] std::string& Page(std::uint32_t n) { return mPages.at(n); }
    // Makes page n a data page of the table at owner ("LVAL" for a long value page).
    void DataPage(std::uint32_t n, std::uint32_t owner);
    void LongValuePage(std::uint32_t n);
    // Appends a row to data page n (rows fill the page from its end); returns its row number.
    unsigned AddRow(std::uint32_t n, const std::string& row, std::uint16_t flags = 0);
    // The file, pages scrambled with the database key if one was given.
    [[nodiscard]] std::string Bytes() const;

    static void Put16(std::string& s, std::size_t at, std::uint16_t v);
    static void Put32(std::string& s, std::size_t at, std::uint32_t v);
    [[nodiscard]] static std::string Le16(std::uint16_t v);
    [[nodiscard]] static std::string Le32(std::uint32_t v);

private:
    std::size_t RowCountOffset() const { return mPageSize == 2048 ? 0x08 : 0x0c; }
    std::size_t mPageSize;
    std::uint32_t mKey;
    std::vector<std::string> mPages;
};

}  // namespace morvane::decodertest
