#pragma once
// A table as the writer lays it out in the file: its columns with their places in a row, its
// rows, and the pages and usage maps it ends up with.

#include "JetDescription.h"
#include "PageFile.h"

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace morvane::jetwriter::jetfile {

using PhysCell = std::variant<std::monostate, bool, std::int64_t, double, std::u16string, Bytes>;

struct PhysColumn {
    std::u16string name;
    int type = 0;  // jetformat::jettype
    int flags = 0;
    int length = 0;     // bytes in the fixed area, or the declared maximum of a variable column
    int varIndex = -1;  // -1 for a fixed column
    int varBefore = 0;  // variable columns before this one
    int fixedOffset = 0;
    bool text = false;  // text or memo: sort order and compression flag
    bool longValue = false;
    bool autoNumber = false;
};

struct PhysTable {
    std::u16string name;
    bool system = false;
    int tdefPage = 0;
    std::vector<PhysColumn> columns;
    std::vector<std::vector<PhysCell>> rows;  // system tables; user tables read theirs from source
    const TableDesc* source = nullptr;
    std::size_t rowCount = 0;
    int numVar = 0;
    int fixedSize = 0;
    std::int64_t lastAutoNumber = 0;
    std::vector<int> dataPages;
    std::vector<int> lvPages;
    std::uint32_t usedMap = 0;
    std::uint32_t freeMap = 0;
    std::vector<std::array<std::uint32_t, 2>> lvMaps;  // per long-value column: used, free
};

// A column of the description (or of a system table) as the file lays it out.
[[nodiscard]] PhysColumn MakeColumn(const std::u16string& name, int type, int textChars = 0, bool autoNumber = false);
// Lays out the fixed area and numbers the variable columns.
void Layout(PhysTable& t);
// Writes the table's rows (and their long values) on data pages of its own; fills in the row
// count, the last auto-number and the pages used. Throws DescriptionError for a row larger
// than a page.
void WriteRows(PageFile& file, PhysTable& t);

}  // namespace morvane::jetwriter::jetfile
