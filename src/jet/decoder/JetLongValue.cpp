#include "jet/decoder/JetLongValue.h"

#include <set>
#include <utility>

#include "jet/decoder/JetBytes.h"
#include "jet/decoder/JetDecodeError.h"
#include "jet/decoder/JetRows.h"
#include "jet/format/JetLongValue.h"

namespace morvane::jetdecoder {

namespace {

namespace longvalue = jetformat::longvalue;
namespace datapage = jetformat::datapage;

// One row of a long value page (its bytes held by the slot).
RowSlot LongValueRow(const JetFile& file, RowPointer at, const std::string& what) {
    PageBytes page = file.Page(at.Page, what);
    if (bytes::U8(*page, 0) != kPageData ||
        page->substr(datapage::kOwnerAt, datapage::kLongValueMarker.size()) != datapage::kLongValueMarker)
        ThrowDamaged(what + ": page " + std::to_string(at.Page) + " is not a long value page");
    return FindRowIn(file, page, at.Page, at.Row, what);
}

}  // namespace

std::string ReadLongValue(const JetFile& file, std::string_view field, std::uint32_t cap, const std::string& what) {
    std::string scratch;
    PageBytes hold;
    const std::string_view data = LongValueBytes(file, field, cap, what, scratch, hold);
    if (data.data() == scratch.data()) return scratch;
    return std::string(data);
}

std::string_view LongValueBytes(const JetFile& file, std::string_view field, std::uint32_t cap, const std::string& what,
                                std::string& scratch, PageBytes& hold) {
    if (field.size() < longvalue::kFieldSize) ThrowDamaged(what + ": long value header cut short");
    const std::uint32_t word = bytes::U32(field, 0);
    const std::uint32_t declared = word & longvalue::kLengthMask;
    if (declared > cap) ThrowDamaged(what + ": long value of " + std::to_string(declared) + " bytes too long");
    if (declared == 0) return {};
    auto shorter = [&] {
        ThrowDamaged(what + ": long value shorter than its declared " + std::to_string(declared) + " bytes");
    };
    switch (word & longvalue::kFormMask) {
    case longvalue::kInline: {
        const std::string_view data = field.substr(longvalue::kFieldSize);
        if (data.size() < declared) shorter();
        return data.substr(0, declared);
    }
    case longvalue::kSingle: {
        RowSlot slot = LongValueRow(file, SplitRowPointer(bytes::U32(field, longvalue::kPointerAt)), what);
        const std::string_view row = slot.Bytes;
        if (row.size() < declared) shorter();
        hold = std::move(slot.Page);
        return row.substr(0, declared);
    }
    case longvalue::kChain: {
        std::set<std::pair<std::uint32_t, unsigned>> seen;
        std::string& out = scratch;
        out.clear();
        RowPointer at = SplitRowPointer(bytes::U32(field, longvalue::kPointerAt));
        while (out.size() < declared) {
            if (at.Page == 0 && at.Row == 0) shorter();
            if (!seen.emplace(at.Page, at.Row).second)
                ThrowDamaged(what + ": long value chain loops at page " + std::to_string(at.Page));
            const RowSlot slot = LongValueRow(file, at, what);
            const std::string_view row = slot.Bytes;
            if (row.size() < longvalue::kChainPointerSize) ThrowDamaged(what + ": long value chunk cut short");
            const std::string_view data = row.substr(longvalue::kChainPointerSize);
            out.append(data.substr(0, declared - out.size()));
            at = SplitRowPointer(bytes::U32(row, 0));
        }
        return out;
    }
    default: ThrowDamaged(what + ": long value of unknown form");
    }
}

}  // namespace morvane::jetdecoder
