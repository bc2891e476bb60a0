#include "jet/format/PropertyBlob.h"

#include "jet/format/JetText.h"
#include "jet/format/LittleEndian.h"

namespace morvane::jetformat {

namespace {

using bytes::U16;
using bytes::U32;

struct Parser {
    std::string_view Blob;
    bool Jet3;
    std::vector<std::string> Names;

    std::string Text(std::size_t at, std::size_t len) const { return JetTextToUtf8(Blob.substr(at, len), Jet3); }

    bool NamesChunk(std::size_t at, std::size_t end) {
        while (at < end) {
            if (end - at < 2) return false;
            const std::uint16_t len = U16(Blob, at);
            at += 2;
            if (len > end - at) return false;
            Names.push_back(Text(at, len));
            at += len;
        }
        return true;
    }

    bool Block(std::size_t at, std::size_t end, std::vector<PropertyBlock>& out) const {
        if (end - at < propblob::kBlockNameHeader) return false;
        const std::uint32_t nameChunk = U32(Blob, at);
        const std::uint16_t nameLen = U16(Blob, at + 4);
        if (nameChunk < propblob::kBlockNameHeader + nameLen || nameChunk > end - at) return false;
        PropertyBlock block;
        block.Name = Text(at + propblob::kBlockNameHeader, nameLen);
        at += nameChunk;
        while (at < end) {
            if (end - at < propblob::kEntryHeader) return false;
            const std::uint16_t entryLen = U16(Blob, at);
            const std::uint16_t nameIndex = U16(Blob, at + 4);
            const std::uint16_t size = U16(Blob, at + 6);
            if (entryLen < propblob::kEntryHeader || entryLen > end - at || size > entryLen - propblob::kEntryHeader)
                return false;
            if (nameIndex >= Names.size()) return false;
            block.Properties.push_back(
                {Names[nameIndex], bytes::U8(Blob, at + 3), Blob.substr(at + propblob::kEntryHeader, size)});
            at += entryLen;
        }
        out.push_back(std::move(block));
        return true;
    }
};

}  // namespace

bool ParsePropertyBlob(std::string_view blob, bool jet3, std::vector<PropertyBlock>& out) {
    const std::size_t n = blob.size();
    if (n < 4) return n == 0;
    if (blob.substr(0, 4) != (jet3 ? propblob::kJet3Magic : propblob::kJet4Magic)) return false;
    Parser parser{blob, jet3, {}};
    std::size_t pos = 4;
    while (pos < n) {
        if (n - pos < propblob::kChunkHeader) return false;
        const std::uint32_t chunkLen = U32(blob, pos);
        const std::uint16_t chunkType = U16(blob, pos + 4);
        if (chunkLen < propblob::kChunkHeader || chunkLen > n - pos) return false;
        const std::size_t end = pos + chunkLen, at = pos + propblob::kChunkHeader;
        if (chunkType == propblob::kNames) {
            if (!parser.NamesChunk(at, end)) return false;
        } else if (chunkType <= propblob::kLastBlockType) {
            if (!parser.Block(at, end, out)) return false;
        }
        pos = end;
    }
    return true;
}

}  // namespace morvane::jetformat
