/*
 * Packs the properties of an object and of its columns into one byte string: a magic, a chunk of
 * property names, then a chunk for the object and one per column. Entries refer to names by their
 * index in a shared NamePool, which fills up while the blocks are built. The blocks must therefore
 * be built first, although the names come before them in the result. Each chunk starts with its
 * own length, which counts the chunk's header too.
 */
#include "PropertyBlob.h"

#include "jet/format/JetColumnTypes.h"
#include "jet/format/PropertyBlob.h"

#include <algorithm>

namespace morvane::jetwriter::jetfile {

namespace {

namespace propblob = jetformat::propblob;

// The names of the blob's properties, each once, in the order they first come.
class NamePool {
public:
    // The index returned is what entries store, so names must not be removed or reordered
    // afterwards. The comparison is exact: names that differ only in case get separate places.
    int Index(const std::u16string& n) {
        const auto it = std::find(mNames.begin(), mNames.end(), n);
        if (it != mNames.end()) {
            return static_cast<int>(it - mNames.begin());
        }
        mNames.push_back(n);
        return static_cast<int>(mNames.size() - 1);
    }
    [[nodiscard]] Bytes Chunk() const {
        Bytes body;
        for (const auto& n : mNames) {
            Append16(body, static_cast<std::uint32_t>(n.size() * 2));
            AppendUcs2(body, n);
        }
        Bytes out;
        Append32(out, static_cast<std::uint32_t>(propblob::kChunkHeader + body.size()));
        Append16(out, propblob::kNames);
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }

private:
    std::vector<std::u16string> mNames;
};

Bytes Entries(const std::vector<Property>& props, NamePool& names) {
    namespace jettype = jetformat::jettype;
    Bytes b;
    for (const auto& p : props) {
        Bytes value;
        int type = jettype::kText;
        if (const auto* s = std::get_if<std::u16string>(&p.value)) {
            // Text is plain UCS-2 here, without the compressed form EncodeText can give.
            AppendUcs2(value, *s);
        } else if (const auto* yes = std::get_if<bool>(&p.value)) {
            type = jettype::kBool;
            value.push_back(*yes ? 0xFF : 0x00);
        } else {
            type = jettype::kLong;
            Append32(value, static_cast<std::uint32_t>(std::get<std::int32_t>(p.value)));
        }
        // The entry length covers header and value, while the value's own size follows further on;
        // a Yes/No entry has a value size of 1.
        Append16(b, static_cast<std::uint32_t>(propblob::kEntryHeader + value.size()));
        b.push_back(propblob::kEntryPlain);
        b.push_back(static_cast<std::uint8_t>(type));
        Append16(b, static_cast<std::uint32_t>(names.Index(p.name)));
        Append16(b, static_cast<std::uint32_t>(value.size()));
        b.insert(b.end(), value.begin(), value.end());
    }
    return b;
}

Bytes Block(std::uint16_t type, const std::u16string& name, const std::vector<Property>& props, NamePool& names) {
    Bytes body;
    // The name part carries a length of its own, header included, ahead of the entries. For the
    // object's block, whose name is empty, it is the header alone.
    Append32(body, static_cast<std::uint32_t>(propblob::kBlockNameHeader + name.size() * 2));
    Append16(body, static_cast<std::uint32_t>(name.size() * 2));
    AppendUcs2(body, name);
    const Bytes e = Entries(props, names);
    body.insert(body.end(), e.begin(), e.end());
    Bytes chunk;
    Append32(chunk, static_cast<std::uint32_t>(propblob::kChunkHeader + body.size()));
    Append16(chunk, type);
    chunk.insert(chunk.end(), body.begin(), body.end());
    return chunk;
}

}  // namespace

Bytes PropertyBlob(const std::vector<Property>& objectProps, const std::vector<const ColumnDesc*>& columns) {
    NamePool names;
    Bytes blocks = Block(propblob::kObjectBlock, u"", objectProps, names);
    for (const auto* c : columns) {
        const Bytes b = Block(propblob::kColumnBlock, c->name, c->properties, names);
        blocks.insert(blocks.end(), b.begin(), b.end());
    }
    Bytes out(propblob::kJet4Magic.begin(), propblob::kJet4Magic.end());
    const Bytes pool = names.Chunk();
    out.insert(out.end(), pool.begin(), pool.end());
    out.insert(out.end(), blocks.begin(), blocks.end());
    return out;
}

}  // namespace morvane::jetwriter::jetfile
