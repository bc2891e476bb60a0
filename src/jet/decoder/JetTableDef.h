#pragma once
// A table definition (TDEF) read from its chain of pages: the table's row count, its columns
// in column-number order and its usage map (the row that lists the table's data pages).

#include <cstdint>
#include <string>
#include <vector>

#include "jet/decoder/JetFile.h"
#include "jet/format/JetColumnTypes.h"
#include "jet/format/JetTableLayout.h"

namespace morvane::jetdecoder {

// The format's column type codes (jet/format/JetColumnTypes.h) and limits.
namespace jettype = jetformat::jettype;
using jetformat::kMaxColumns;
using jetformat::kMaxNameLength;

struct ColumnDef {
    std::string Name;  // UTF-8
    std::uint8_t Type = 0;
    std::uint16_t Number = 0;    // col_num: the bit in the null mask
    std::uint16_t VarIndex = 0;  // slot in a row's variable offset table
    std::uint16_t FixedOffset = 0;
    std::int32_t Size = 0;  // bytes in the row as declared (0 for Yes/No)
    std::uint8_t Flags = 0;
    bool Fixed = false;
    bool LongAuto = false;
    bool GuidAuto = false;
    std::int32_t Precision = 0;  // decimal (numeric) columns only
    std::int32_t Scale = 0;
};

struct TableDef {
    std::string Name;
    std::uint32_t Page = 0;     // first definition page
    std::uint32_t NumRows = 0;  // as the definition counts them
    std::uint16_t NumVarCols = 0;
    std::vector<ColumnDef> Columns;
    std::string UsageMap;  // the usage map row's bytes
};

// Reads the definition of the table name whose first definition page is page. Throws
// DecodeError (Damaged) for a page that is not a definition page, a chain that loops or runs
// past the file, counts that do not fit the definition, or a usage map that cannot be found.
[[nodiscard]] TableDef ReadTableDef(const JetFile& file, const std::string& name, std::uint32_t page);

}  // namespace morvane::jetdecoder
