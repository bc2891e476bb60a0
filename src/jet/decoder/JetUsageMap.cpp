#include "jet/decoder/JetUsageMap.h"

#include "jet/decoder/JetBytes.h"
#include "jet/decoder/JetDecodeError.h"
#include "jet/format/JetPages.h"

namespace morvane::jetdecoder {

namespace {

namespace usagemap = jetformat::usagemap;

void Add(const JetFile& file, std::uint64_t page, const std::string& what, std::vector<std::uint32_t>& out) {
    if (page >= file.PageCount())
        ThrowDamaged(what + ": page " + std::to_string(page) + " past the end of the file (" +
                     std::to_string(file.PageCount()) + " pages)");
    out.push_back(static_cast<std::uint32_t>(page));
}

void Bits(const JetFile& file, std::string_view bitmap, std::uint64_t firstPage, const std::string& what,
          std::vector<std::uint32_t>& out) {
    for (std::size_t i = 0; i < bitmap.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(bitmap[i]);
        for (int bit = 0; byte && bit < 8; ++bit)
            if (byte & (1u << bit)) Add(file, firstPage + i * 8 + bit, what, out);
    }
}

}  // namespace

std::vector<std::uint32_t> UsageMapPages(const JetFile& file, std::string_view map, const std::string& what) {
    std::vector<std::uint32_t> pages;
    if (map.empty()) ThrowDamaged(what + " missing");
    switch (bytes::U8(map, 0)) {
    case usagemap::kInline:
        if (map.size() < usagemap::kInlineBitmapAt) ThrowDamaged(what + " cut short");
        Bits(file, map.substr(usagemap::kInlineBitmapAt), bytes::U32(map, usagemap::kInlineStartAt), what, pages);
        break;
    case usagemap::kPages: {
        const std::size_t perPage = usagemap::PagesPerBitmapPage(file.PageSize());
        for (std::size_t i = 0; bytes::Holds(map, usagemap::kPagesListAt + 4 * i, 4); ++i) {
            const std::uint32_t bitmapPage = bytes::U32(map, usagemap::kPagesListAt + 4 * i);
            if (bitmapPage == 0) continue;
            const PageBytes held = file.Page(bitmapPage, what);
            const std::string_view p = *held;
            if (bytes::U8(p, 0) != jetformat::kPageUsageMap)
                ThrowDamaged(what + ": page " + std::to_string(bitmapPage) + " is not a usage bitmap page");
            Bits(file, p.substr(usagemap::kBitmapPageHeader), static_cast<std::uint64_t>(i) * perPage, what, pages);
        }
        break;
    }
    default: ThrowDamaged(what + ": unknown map type " + std::to_string(bytes::U8(map, 0)));
    }
    return pages;
}

}  // namespace morvane::jetdecoder
