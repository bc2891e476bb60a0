#include "jet/decoder/JetValues.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "jet/decoder/JetBytes.h"
#include "jet/decoder/JetDecodeError.h"
#include "jet/decoder/JetLongValue.h"
#include "jet/format/JetText.h"

namespace morvane::jetdecoder {

std::string NumericToString(std::string_view b, int scale) {
    if (b.size() < 17) ThrowDamaged("decimal cut short");
    // The 128-bit magnitude, least significant word first.
    std::uint32_t words[4];
    for (int w = 0; w < 4; ++w) words[w] = bytes::U32(b, 1 + 4 * (3 - w));
    std::string digits;
    for (;;) {
        bool zero = true;
        std::uint64_t rest = 0;
        for (int w = 3; w >= 0; --w) {
            const std::uint64_t cur = (rest << 32) | words[w];
            words[w] = static_cast<std::uint32_t>(cur / 10);
            rest = cur % 10;
            zero = zero && words[w] == 0;
        }
        digits.push_back(static_cast<char>('0' + rest));
        if (zero) break;
    }
    scale = std::clamp(scale, 0, 255);
    while (digits.size() < static_cast<std::size_t>(scale) + 1) digits.push_back('0');
    std::string out;
    if (bytes::U8(b, 0) & 0x80) out.push_back('-');
    for (std::size_t i = digits.size(); i-- > 0;) {
        out.push_back(digits[i]);
        if (i == static_cast<std::size_t>(scale) && i > 0) out.push_back('.');
    }
    return out;
}

std::string GuidToString(std::string_view b) {
    if (b.size() < 16) ThrowDamaged("GUID cut short");
    const auto* p = reinterpret_cast<const unsigned char*>(b.data());
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(bytes::U32(b, 0)), bytes::U16(b, 4), bytes::U16(b, 6), p[8], p[9], p[10], p[11],
                  p[12], p[13], p[14], p[15]);
    return buf;
}

jetwire::WireValue ToWireValue(const JetFile& file, const ColumnDef& column, const Field& field,
                               const std::string& what) {
    using namespace jetwire;
    WireValue v;
    if (column.Type == kBool) {
        v.Tag = jetwire::kBool;
        v.Int = field.Null ? 0 : 1;
        return v;
    }
    if (field.Null) return v;
    const std::string_view b = field.Bytes;
    auto need = [&](std::size_t n) {
        if (b.size() < n) ThrowDamaged(what + ": column " + column.Name + " cut short");
    };
    auto text = [&](std::string_view raw) { return jetformat::JetTextToUtf8(raw, file.IsJet3()); };
    switch (column.Type) {
    case kByte:
        need(1);
        v.Tag = jetwire::kInt;
        v.Int = bytes::U8(b, 0);
        break;
    case kInt:
        need(2);
        v.Tag = jetwire::kInt;
        v.Int = static_cast<std::int16_t>(bytes::U16(b, 0));
        break;
    case kLong:
    case kComplex:
        need(4);
        v.Tag = jetwire::kInt;
        v.Int = static_cast<std::int32_t>(bytes::U32(b, 0));
        break;
    case kBigInt:
        need(8);
        v.Tag = jetwire::kInt;
        std::memcpy(&v.Int, b.data(), 8);
        break;
    case kMoney:
        need(8);
        v.Tag = kCurrency;
        std::memcpy(&v.Int, b.data(), 8);
        break;
    case kFloat: {
        need(4);
        float x;
        std::memcpy(&x, b.data(), 4);
        v.Tag = jetwire::kDouble;
        v.Real = x;
        break;
    }
    case kDouble:
        need(8);
        v.Tag = jetwire::kDouble;
        std::memcpy(&v.Real, b.data(), 8);
        break;
    case kDateTime:
        need(8);
        v.Tag = kDate;
        std::memcpy(&v.Real, b.data(), 8);
        break;
    case kText:
        v.Tag = jetwire::kText;
        v.Bytes = text(b);
        break;
    case kMemo:
        v.Tag = jetwire::kText;
        v.Bytes = text(ReadLongValue(file, b, kMaxValueBytes, what + ": column " + column.Name));
        break;
    case kOle:
        v.Tag = jetwire::kBinary;
        v.Bytes = ReadLongValue(file, b, kMaxValueBytes, what + ": column " + column.Name);
        break;
    case kGuid:
        need(16);
        v.Tag = jetwire::kText;
        v.Bytes = GuidToString(b);
        break;
    case kNumeric:
        need(17);
        v.Tag = jetwire::kText;
        v.Bytes = NumericToString(b, column.Scale);
        break;
    default:
        v.Tag = jetwire::kBinary;
        v.Bytes.assign(b);
        break;
    }
    return v;
}

}  // namespace morvane::jetdecoder
