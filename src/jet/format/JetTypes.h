#pragma once
// Numbers of the Jet file format that the reader's code names: column types, catalog object
// types, header versions. They are the format's own, the same for every backend.

#include <cstddef>
#include <cstdint>

namespace morvane::jetreader {

namespace jettype {
inline constexpr std::uint8_t kBool = 0x01;
inline constexpr std::uint8_t kByte = 0x02;
inline constexpr std::uint8_t kInt = 0x03;
inline constexpr std::uint8_t kLong = 0x04;
inline constexpr std::uint8_t kMoney = 0x05;
inline constexpr std::uint8_t kFloat = 0x06;
inline constexpr std::uint8_t kDouble = 0x07;
inline constexpr std::uint8_t kDateTime = 0x08;
inline constexpr std::uint8_t kBinary = 0x09;
inline constexpr std::uint8_t kText = 0x0A;
inline constexpr std::uint8_t kOle = 0x0B;
inline constexpr std::uint8_t kMemo = 0x0C;
inline constexpr std::uint8_t kRepId = 0x0F;    // GUID
inline constexpr std::uint8_t kNumeric = 0x10;  // decimal
inline constexpr std::uint8_t kComplex = 0x12;  // complex column (ACE): a long id
inline constexpr std::uint8_t kBigInt = 0x13;   // 64-bit integer (ACE)
}  // namespace jettype

// MSysObjects.Type.
namespace objtype {
inline constexpr std::int32_t kTable = 1;
inline constexpr std::int32_t kLinkedOdbc = 4;
inline constexpr std::int32_t kQuery = 5;
inline constexpr std::int32_t kLinked = 6;
}  // namespace objtype

inline constexpr std::uint32_t kCatalogPage = 2;        // MSysObjects' table definition
inline constexpr std::uint32_t kPageOfId = 0x00FFFFFF;  // the definition's page in an object Id
inline constexpr unsigned kMaxColumns = 255;            // Jet's own limit
inline constexpr std::size_t kLongValueHeader = 12;     // the field of a memo or OLE value

}  // namespace morvane::jetreader
