#pragma once
// The wire format between the Jet schema source and its reader process (morvane-jet-reader).
//
// Every message is one frame: a 32-bit little-endian payload length, then the payload. A payload
// starts with one byte (the request code, or in an answer kOk / kFailed) followed by fields:
// integers little-endian, doubles as their IEEE bits, texts as a 32-bit byte count and UTF-8,
// byte strings likewise. The reader answers each request with exactly one frame, except that it
// may say nothing at all (it died); the parent treats anything it cannot parse as damage.
//
// Requests and answers (after kOk):
//   kOpen     path, password        -> u8 jet version (password: UTF-8, empty for none)
//   kCatalog  -                     -> u32 n, n x CatalogEntry
//   kTable    name                  -> u32 rows, blocks (u32 n, n x {name, props}),
//                                      u32 columns, n x Column
//   kRecords  name, column mask     -> u32 cursor (the mask: a byte per column, 1 = sent; none: all)
//   kNext     u32 cursor, u32 max   -> u8 done, u32 rows, u32 columns, rows x columns x Value
//   kClose    u32 cursor            -> -
//   kQuery    i32 object id         -> u32 n, n x QueryRow, the query's own props
//   kBye      -                     -> - (the reader ends)
// kFailed carries u8 FailureKind and a text.
//
// This header holds the codes and the values; JetWireFields.h the fields (Writer, Reader) and
// the frames (FrameHeader, FrameReader); JetMessages.h the messages. All of them are shared by
// both sides and depend on nothing but the standard library.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morvane::jetwire {

inline constexpr std::uint32_t kMaxFrame = 256u * 1024u * 1024u;      // larger frames count as damage
inline constexpr std::uint32_t kMaxValueBytes = 64u * 1024u * 1024u;  // one long value

enum Code : std::uint8_t {
    kOpen = 'O',
    kCatalog = 'C',
    kTable = 'T',
    kRecords = 'R',
    kNext = 'N',
    kClose = 'X',
    kQuery = 'Q',
    kBye = 'B',
    kOk = 0,
    kFailed = 1,
};

enum class FailureKind : std::uint8_t {
    NotJet = 1,       // no Jet/ACE header
    Password = 2,     // a database password is set
    Encrypted = 3,    // the file is encrypted
    Damaged = 4,      // structures that do not hold together
    NotFound = 5,     // no such table or object
    Protocol = 6,     // a request the reader does not understand
    OutOfMemory = 7,  // the reader reached its address-space limit
};

enum ValueTag : std::uint8_t {
    kNull = 0,
    kText = 1,
    kInt = 2,
    kDouble = 3,
    kCurrency = 4,
    kDate = 5,
    kBool = 6,
    kBinary = 7,
};

// One value of a record or a stored property.
struct WireValue {
    ValueTag Tag = kNull;
    std::int64_t Int = 0;  // kInt, kCurrency (ten-thousandths), kBool (0/1)
    double Real = 0.0;     // kDouble, kDate
    std::string Bytes;     // kText (UTF-8), kBinary
    friend bool operator==(const WireValue&, const WireValue&) = default;
};

// A value read where it lies in a payload; Bytes lives as long as the payload.
struct WireValueView {
    ValueTag Tag = kNull;
    std::int64_t Int = 0;
    double Real = 0.0;
    std::string_view Bytes;
};

struct WireProperty {
    std::string Name;
    std::uint8_t StoredType = 0;  // the Jet column type the value was stored with
    WireValue Value;
    friend bool operator==(const WireProperty&, const WireProperty&) = default;
};

// One property block of an object's stored properties: the object's own (empty name, or
// the object's name) or one column's.
struct WireBlock {
    std::string Name;
    std::vector<WireProperty> Properties;
    friend bool operator==(const WireBlock&, const WireBlock&) = default;
};

struct CatalogEntry {
    std::string Name;
    std::int32_t Id = 0;
    std::int32_t Type = 0;   // MSysObjects.Type
    std::int32_t Flags = 0;  // MSysObjects.Flags
    WireValue DateCreate;
    WireValue DateUpdate;
    std::string Connect;
    std::string Database;
    std::string ForeignName;
    // The row's place in the order of the catalog's index on (ParentId, Name), the engine's name
    // order; -1 when the file has no such index or it could not be read.
    std::int32_t NameOrder = -1;
    friend bool operator==(const CatalogEntry&, const CatalogEntry&) = default;
};

struct Column {
    std::string Name;
    std::uint8_t Type = 0;  // Jet column type
    std::int32_t Size = 0;  // bytes as stored
    std::uint8_t Fixed = 0;
    std::uint8_t AutoNumber = 0;  // long or GUID auto-number
    std::int32_t Precision = 0;
    std::int32_t Scale = 0;
    friend bool operator==(const Column&, const Column&) = default;
};

struct QueryRow {
    std::int32_t Attribute = 0;
    std::int32_t Flag = 0;
    std::string Expression;
    std::string Name1;
    std::string Name2;
    std::string Order;  // raw bytes of the Order column
    friend bool operator==(const QueryRow&, const QueryRow&) = default;
};

}  // namespace morvane::jetwire
