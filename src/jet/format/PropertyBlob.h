#pragma once
// The stored properties of an object (MSysObjects.LvProp): the magic ("KKD\0" in Jet 3,
// "MR2\0" later), then chunks, each its length (32 bits, itself included) and its type
// (16 bits). A names chunk lists the property names (a 16-bit length, then Jet text); a block
// chunk holds the properties of the object itself or of one of its columns: the length of its
// name part (32 bits, itself included), the name's length (16 bits) and the name, then entries:
// length (16 bits, itself included), flags, the value's column type (JetColumnTypes.h), the
// index of its name (16 bits), the value's size (16 bits) and the value. Pure.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::jetformat {

namespace propblob {
inline constexpr std::string_view kJet3Magic{"KKD\0", 4};
inline constexpr std::string_view kJet4Magic{"MR2\0", 4};
inline constexpr std::size_t kChunkHeader = 6;  // length, type
inline constexpr std::uint16_t kObjectBlock = 0x00;
inline constexpr std::uint16_t kColumnBlock = 0x01;
inline constexpr std::uint16_t kLastBlockType = 0x02;  // block types run from 0 to this
inline constexpr std::uint16_t kNames = 0x80;
inline constexpr std::size_t kBlockNameHeader = 6;  // name part length, name length
inline constexpr std::size_t kEntryHeader = 8;      // length, flags, type, name index, size
inline constexpr std::uint8_t kEntryPlain = 0x00;   // flags: not a property of the table's design
}  // namespace propblob

struct StoredProperty {
    std::string Name;        // UTF-8
    std::uint8_t Type = 0;   // the column type the value is stored with
    std::string_view Value;  // its bytes, inside the blob
};

struct PropertyBlock {
    std::string Name;  // UTF-8: empty or the object's name for its own, else the column's
    std::vector<StoredProperty> Properties;
};

// Parses a property blob of a Jet 3 (jet3) or a later file into its blocks, in stored order (the
// values' bytes lie in blob). Fails (returns false) on any structure that does not hold
// together: a wrong magic, a length past its chunk, a name index past the names; the blocks
// parsed whole before stay in out. An empty blob is no properties. No structure can make it
// loop or read past the blob.
bool ParsePropertyBlob(std::string_view blob, bool jet3, std::vector<PropertyBlock>& out);

}  // namespace morvane::jetformat
