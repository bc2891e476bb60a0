/*
 * Assembles small Jet files in memory from equal-sized page strings, with the header in page 0.
 * DataPage and LongValuePage blank a page, so they come before AddRow, which takes the row count
 * and offsets from the page itself. Pages after the header stay unscrambled until Bytes joins
 * them.
 */
#include "PageBuilder.h"

#include <stdexcept>

#include "jet/format/Rc4.h"

namespace morvane::decodertest {

using jetdecoder::JetFormat;

PageBuilder::PageBuilder(JetFormat format, std::uint32_t pages, std::uint32_t key, bool password)
    : mPageSize(format == JetFormat::Jet3 ? 2048 : 4096), mKey(key), mPages(pages, std::string(mPageSize, '\0')) {
    std::string& h = mPages[0];
    Put32(h, 0, 0x100);
    h.replace(4, 15, format >= JetFormat::Ace12 ? "Standard ACE DB" : "Standard Jet DB");
    h[0x14] = static_cast<char>(format);
    Put32(h, 0x3e, key);
    if (password) h[0x42] = 'x';
    const char headerKey[] = {static_cast<char>(0xc7), static_cast<char>(0xda), 0x39, 0x6b};
    // RC4 is its own inverse, so applying the same key again gives the fields back. This step
    // comes last because the key at 0x3e and the password byte at 0x42 lie inside the masked
    // range.
    jetformat::Rc4(std::string_view(headerKey, 4), h.data() + 0x18, format == JetFormat::Jet3 ? 126 : 128);
}

void PageBuilder::DataPage(std::uint32_t n, std::uint32_t owner) {
    std::string& p = Page(n);
    p.assign(mPageSize, '\0');
    p[0] = 0x01;
    p[1] = 0x01;
    Put32(p, 4, owner);
}

void PageBuilder::LongValuePage(std::uint32_t n) {
    DataPage(n, 0);
    Page(n).replace(4, 4, "LVAL");
}

unsigned PageBuilder::AddRow(std::uint32_t n, const std::string& row, std::uint16_t flags) {
    std::string& p = Page(n);
    const std::size_t rco = RowCountOffset();
    const std::uint16_t rows =
        static_cast<std::uint16_t>(static_cast<unsigned char>(p[rco]) | (static_cast<unsigned char>(p[rco + 1]) << 8));
    std::size_t end = mPageSize;
    if (rows > 0)
        end =
            (static_cast<unsigned char>(p[rco + 2 * rows]) | (static_cast<unsigned char>(p[rco + 2 * rows + 1]) << 8)) &
            0x1FFF;
    // The first test keeps the subtraction from wrapping. The second leaves room for the count and
    // all offsets, the new one included. On a blank 4096-byte page a 10-byte row starts at 4086
    // and its offset goes to byte 14.
    if (row.size() > end || end - row.size() < rco + 4 + 2u * rows) throw std::length_error("row does not fit");
    const std::size_t start = end - row.size();
    p.replace(start, row.size(), row);
    Put16(p, rco + 2 + 2 * rows, static_cast<std::uint16_t>(start | flags));
    Put16(p, rco, static_cast<std::uint16_t>(rows + 1));
    return rows;
}

std::string PageBuilder::Bytes() const {
    std::string out;
    for (std::uint32_t n = 0; n < mPages.size(); ++n) {
        std::string p = mPages[n];
        // Scrambles the copy, so Bytes can be called again after more edits.
        if (mKey != 0 && n > 0) {
            const std::string k = Le32(mKey ^ n);
            jetformat::Rc4(k, p.data(), p.size());
        }
        out += p;
    }
    return out;
}

void PageBuilder::Put16(std::string& s, std::size_t at, std::uint16_t v) { s.replace(at, 2, Le16(v)); }
void PageBuilder::Put32(std::string& s, std::size_t at, std::uint32_t v) { s.replace(at, 4, Le32(v)); }
std::string PageBuilder::Le16(std::uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string PageBuilder::Le32(std::uint32_t v) {
    return Le16(static_cast<std::uint16_t>(v & 0xFFFF)) + Le16(static_cast<std::uint16_t>(v >> 16));
}

}  // namespace morvane::decodertest
