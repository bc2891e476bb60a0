#include "jet/format/LvPropParser.h"

#include <cstdint>
#include <cstring>

#include "jet/format/JetText.h"
#include "jet/format/JetTypes.h"
#include "jet/format/LittleEndian.h"

namespace morvane::jetreader {

using namespace morvane::jetwire;

bool ParseLvProp(std::string_view blob, bool jet3, std::vector<WireBlock>& out) {
    auto p = reinterpret_cast<const unsigned char*>(blob.data());
    const std::size_t n = blob.size();
    if (n < 4) return n == 0;
    if (std::memcmp(p, jet3 ? "KKD\0" : "MR2\0", 4) != 0) return false;
    auto text = [&](std::size_t at, std::size_t len) { return jetformat::JetTextToUtf8(blob.substr(at, len), jet3); };
    std::vector<std::string> names;
    std::size_t pos = 4;
    while (pos < n) {
        if (n - pos < 6) return false;
        std::uint32_t chunkLen = Le32(p + pos);
        std::uint16_t chunkType = Le16(p + pos + 4);
        if (chunkLen < 6 || chunkLen > n - pos) return false;
        const std::size_t end = pos + chunkLen;
        std::size_t at = pos + 6;
        if (chunkType == 0x80) {
            while (at < end) {
                if (end - at < 2) return false;
                std::uint16_t len = Le16(p + at);
                at += 2;
                if (len > end - at) return false;
                names.push_back(text(at, len));
                at += len;
            }
        } else if (chunkType <= 0x02) {
            // A block: u32 length of its name part, u16 name length, name; then entries
            // u16 entry length, u8 flags, u8 type, u16 name index, u16 value size, value.
            if (end - at < 6) return false;
            std::uint32_t nameChunk = Le32(p + at);
            std::uint16_t nameLen = Le16(p + at + 4);
            if (nameChunk < 6u + nameLen || nameChunk > end - at) return false;
            WireBlock block;
            block.Name = text(at + 6, nameLen);
            at += nameChunk;
            while (at < end) {
                if (end - at < 8) return false;
                std::uint16_t entryLen = Le16(p + at);
                std::uint8_t type = p[at + 3];
                std::uint16_t nameIndex = Le16(p + at + 4);
                std::uint16_t size = Le16(p + at + 6);
                if (entryLen < 8 || entryLen > end - at || size > entryLen - 8) return false;
                if (nameIndex >= names.size()) return false;
                const unsigned char* v = p + at + 8;
                WireProperty prop;
                prop.Name = names[nameIndex];
                prop.StoredType = type;
                WireValue& val = prop.Value;
                switch (type) {
                case jettype::kBool:
                    val.Tag = kBool;
                    val.Int = size >= 1 && v[0] != 0;
                    break;
                case jettype::kByte:
                    if (size < 1) return false;
                    val.Tag = kInt;
                    val.Int = v[0];
                    break;
                case jettype::kInt:
                    if (size < 2) return false;
                    val.Tag = kInt;
                    val.Int = static_cast<std::int16_t>(Le16(v));
                    break;
                case jettype::kLong:
                    if (size < 4) return false;
                    val.Tag = kInt;
                    val.Int = static_cast<std::int32_t>(Le32(v));
                    break;
                case jettype::kMoney: {
                    if (size < 8) return false;
                    std::int64_t c;
                    std::memcpy(&c, v, 8);
                    val.Tag = kCurrency;
                    val.Int = c;
                    break;
                }
                case jettype::kFloat: {
                    if (size < 4) return false;
                    float f;
                    std::memcpy(&f, v, 4);
                    val.Tag = kDouble;
                    val.Real = f;
                    break;
                }
                case jettype::kDouble:
                case jettype::kDateTime: {
                    if (size < 8) return false;
                    double d;
                    std::memcpy(&d, v, 8);
                    val.Tag = type == jettype::kDouble ? kDouble : kDate;
                    val.Real = d;
                    break;
                }
                case jettype::kText:
                case jettype::kMemo:
                    val.Tag = kText;
                    val.Bytes = text(at + 8, size);
                    break;
                default:
                    val.Tag = kBinary;
                    val.Bytes.assign(reinterpret_cast<const char*>(v), size);
                    break;
                }
                block.Properties.push_back(std::move(prop));
                at += entryLen;
            }
            out.push_back(std::move(block));
        }
        pos = end;
    }
    return true;
}

}  // namespace morvane::jetreader
