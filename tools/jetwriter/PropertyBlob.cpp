/*
 * Serializes properties as a signature, a chunk of all property names, then one block for the
 * object and one per column. Entries refer to names by index into a table that all blocks share,
 * so the blocks are built first and the names chunk is written in front of them afterwards.
 */
#include "PropertyBlob.h"

#include <algorithm>

namespace morvane::jetwriter::jetfile {

Bytes PropertyBlob(const std::vector<Property>& objectProps, const std::vector<const ColumnDesc*>& columns) {
    std::vector<std::u16string> names;
    // Returns the index of a name and adds it on first use, so a Description on five columns is
    // stored once and all five entries carry the same index.
    const auto nameIndex = [&](const std::u16string& n) {
        const auto it = std::find(names.begin(), names.end(), n);
        if (it != names.end()) {
            return static_cast<int>(it - names.begin());
        }
        names.push_back(n);
        return static_cast<int>(names.size() - 1);
    };
    const auto entries = [&](const std::vector<Property>& props) {
        Bytes b;
        for (const auto& p : props) {
            Bytes value;
            int type = 10;
            if (const auto* s = std::get_if<std::u16string>(&p.value)) {
                AppendUcs2(value, *s);
            } else if (const auto* yes = std::get_if<bool>(&p.value)) {
                type = 1;
                value.push_back(*yes ? 0xFF : 0x00);
            } else {
                type = 4;
                Append32(value, static_cast<std::uint32_t>(std::get<std::int32_t>(p.value)));
            }
            // The length covers the 8 bytes of entry header plus the value: a Yes/No property
            // gives 9, with a value size of 1.
            Append16(b, static_cast<std::uint32_t>(8 + value.size()));
            b.push_back(0x00);  // not a DDL property
            b.push_back(static_cast<std::uint8_t>(type));
            Append16(b, static_cast<std::uint32_t>(nameIndex(p.name)));
            Append16(b, static_cast<std::uint32_t>(value.size()));
            b.insert(b.end(), value.begin(), value.end());
        }
        return b;
    };
    const auto block = [&](int type, const std::u16string& name, const std::vector<Property>& props) {
        Bytes body;
        // This length counts its own 4 bytes and the 2-byte name size, so a two-letter name gives
        // 10 followed by 4. The entries after the name are not included.
        Append32(body, static_cast<std::uint32_t>(6 + name.size() * 2));
        Append16(body, static_cast<std::uint32_t>(name.size() * 2));
        AppendUcs2(body, name);
        const Bytes e = entries(props);
        body.insert(body.end(), e.begin(), e.end());
        Bytes chunk;
        Append32(chunk, static_cast<std::uint32_t>(6 + body.size()));
        Append16(chunk, static_cast<std::uint32_t>(type));
        chunk.insert(chunk.end(), body.begin(), body.end());
        return chunk;
    };
    Bytes blocks = block(0x00, u"", objectProps);
    for (const auto* c : columns) {
        const Bytes b = block(0x01, c->name, c->properties);
        blocks.insert(blocks.end(), b.begin(), b.end());
    }
    // Building the blocks filled the names list, so this loop must not move above them.
    Bytes namesBody;
    for (const auto& n : names) {
        Append16(namesBody, static_cast<std::uint32_t>(n.size() * 2));
        AppendUcs2(namesBody, n);
    }
    Bytes out = {'M', 'R', '2', 0};
    Append32(out, static_cast<std::uint32_t>(6 + namesBody.size()));
    Append16(out, 0x80);
    out.insert(out.end(), namesBody.begin(), namesBody.end());
    out.insert(out.end(), blocks.begin(), blocks.end());
    return out;
}

}  // namespace morvane::jetwriter::jetfile
