#pragma once
// The column types of Jet files, one row each: the code a column entry holds, its name, the kind
// of value it stores, its size in a row, and the type DAO gives it. A new column type is one row
// here plus, where its kind is a new one, its decoding (reading/FieldDecoder.cpp,
// reading/WireValues.cpp) and its encoding in tools/jetwriter/TableRows.cpp. Pure data.

#include <array>
#include <cstdint>
#include <string_view>

namespace morvane::jetformat {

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

// What a column's bytes hold.
enum class ValueKind : std::uint8_t {
    Bool,      // no bytes: the value is the column's bit in the null mask
    Integer,   // Size bytes, little-endian; signed but for one byte
    Currency,  // 8 bytes: ten-thousandths, signed
    Real,      // Size bytes: a float (4) or a double (8)
    Date,      // 8 bytes: a double, days since 1899-12-30
    Text,      // Jet text in the row
    Memo,      // a long value holding Jet text
    Ole,       // a long value holding bytes
    Guid,      // 16 bytes
    Decimal,   // 17 bytes: a sign byte, then four 32-bit words, the most significant first
    Binary,    // bytes in the row; also every type this table does not know
};

struct ColumnType {
    std::uint8_t Code;
    std::string_view Name;
    ValueKind Kind;
    std::uint8_t Size;  // bytes in the fixed part of a row; 0 for a variable column (and Yes/No)
    bool Fixed;         // lies in the fixed part of a row
    int DaoType;        // DAO's field type (dbBoolean = 1 ...)
};

inline constexpr ColumnType kColumnTypes[] = {
    {jettype::kBool, "Boolean", ValueKind::Bool, 0, true, 1},
    {jettype::kByte, "Byte", ValueKind::Integer, 1, true, 2},
    {jettype::kInt, "Integer", ValueKind::Integer, 2, true, 3},
    {jettype::kLong, "Long", ValueKind::Integer, 4, true, 4},
    {jettype::kMoney, "Currency", ValueKind::Currency, 8, true, 5},
    {jettype::kFloat, "Single", ValueKind::Real, 4, true, 6},
    {jettype::kDouble, "Double", ValueKind::Real, 8, true, 7},
    {jettype::kDateTime, "DateTime", ValueKind::Date, 8, true, 8},
    {jettype::kBinary, "Binary", ValueKind::Binary, 0, false, 9},
    {jettype::kText, "Text", ValueKind::Text, 0, false, 10},
    {jettype::kOle, "LongBinary", ValueKind::Ole, 0, false, 11},
    {jettype::kMemo, "Memo", ValueKind::Memo, 0, false, 12},
    {jettype::kRepId, "GUID", ValueKind::Guid, 16, true, 15},
    {jettype::kNumeric, "Decimal", ValueKind::Decimal, 17, true, 20},
    {jettype::kComplex, "Complex", ValueKind::Integer, 4, true, 4},
    {jettype::kBigInt, "BigInt", ValueKind::Integer, 8, true, 16},
};

namespace detail {
constexpr std::array<ColumnType, 256> IndexColumnTypes() {
    std::array<ColumnType, 256> out{};
    for (unsigned code = 0; code < out.size(); ++code) {
        const auto c = static_cast<std::uint8_t>(code);
        out[code] = {c, "Unknown", ValueKind::Binary, 0, false, c};
    }
    for (const ColumnType& t : kColumnTypes) out[t.Code] = t;
    return out;
}
inline constexpr std::array<ColumnType, 256> kColumnTypeIndex = IndexColumnTypes();
}  // namespace detail

// The row of a code; a code the table does not know is binary data of its own DAO type.
[[nodiscard]] constexpr const ColumnType& ColumnTypeOf(std::uint8_t code) { return detail::kColumnTypeIndex[code]; }

// False for a column type whose values never become texts (numbers, amounts, dates, Yes/No);
// true for texts, memos, GUIDs, decimals and binary data.
[[nodiscard]] constexpr bool GivesText(std::uint8_t code) {
    switch (ColumnTypeOf(code).Kind) {
    case ValueKind::Bool:
    case ValueKind::Integer:
    case ValueKind::Currency:
    case ValueKind::Real:
    case ValueKind::Date: return false;
    default: return true;
    }
}

}  // namespace morvane::jetformat
