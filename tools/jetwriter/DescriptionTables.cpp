#include "DescriptionParsing.h"

#include "jet/format/JetTableLayout.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdio>
#include <limits>
#include <set>

namespace morvane::jetwriter {

using namespace describe;

namespace {

// Days from 1899-12-30 to the given civil date (proleptic Gregorian).
long DaysFromCivil(int y, unsigned m, unsigned d) {
    y -= m <= 2 ? 1 : 0;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long>(doe) - 719468 + 25569;  // 1970-01-01 is day 25569
}

bool ParseCurrency(const std::string& vText, std::int64_t& rValue) {
    // [-]digits[.digits up to 4]
    std::size_t i = 0;
    bool neg = false;
    if (i < vText.size() && (vText[i] == '-' || vText[i] == '+')) {
        neg = vText[i] == '-';
        ++i;
    }
    std::int64_t whole = 0;
    std::size_t digits = 0;
    while (i < vText.size() && vText[i] >= '0' && vText[i] <= '9') {
        if (whole > 922337203685476LL) {
            return false;
        }
        whole = whole * 10 + (vText[i++] - '0');
        ++digits;
    }
    std::int64_t frac = 0;
    int fracDigits = 0;
    if (i < vText.size() && vText[i] == '.') {
        ++i;
        while (i < vText.size() && vText[i] >= '0' && vText[i] <= '9') {
            if (fracDigits == 4) {
                return false;
            }
            frac = frac * 10 + (vText[i++] - '0');
            ++fracDigits;
            ++digits;
        }
    }
    if (i != vText.size() || digits == 0) {
        return false;
    }
    for (; fracDigits < 4; ++fracDigits) {
        frac *= 10;
    }
    rValue = whole * 10000 + frac;
    if (neg) {
        rValue = -rValue;
    }
    return true;
}

using CellFailure = std::function<DescriptionError(const std::string&)>;

Cell IntegerCell(const json& vValue, std::int64_t lo, std::int64_t hi, const CellFailure& fail) {
    if (!vValue.is_number_integer()) {
        throw fail("expected a whole number");
    }
    if (vValue.is_number_unsigned() && vValue.get<std::uint64_t>() > static_cast<std::uint64_t>(hi)) {
        throw fail("the number " + vValue.dump() + " is out of the column's range");
    }
    const auto v = vValue.get<std::int64_t>();
    if (v < lo || v > hi) {
        throw fail("the number " + vValue.dump() + " is out of the column's range");
    }
    return v;
}

Cell TextCell(const json& vValue, const ColumnDesc& vColumn, const CellFailure& fail) {
    if (!vValue.is_string()) {
        throw fail("expected a text");
    }
    auto text = Utf8ToUtf16(vValue.get<std::string>());
    if (vColumn.type == ColumnType::Text && static_cast<int>(text.size()) > vColumn.size) {
        throw fail("the text of " + std::to_string(text.size()) + " characters is longer than the column's size " +
                   std::to_string(vColumn.size));
    }
    if (vColumn.type == ColumnType::Memo && text.size() > 1000000) {
        throw fail("the text is longer than 1,000,000 characters");
    }
    return text;
}

Cell ParseCell(const json& vValue, const TableDesc& vTable, const ColumnDesc& vColumn, std::size_t vRow) {
    const CellFailure fail = [&](const std::string& what) {
        return DescriptionError(Where(vTable, &vColumn, vRow) + ": " + what);
    };
    if (vValue.is_null()) {
        if (vColumn.type == ColumnType::Boolean) {
            throw fail("a Yes/No value cannot be Null");
        }
        return std::monostate{};
    }
    const auto integer = [&](std::int64_t lo, std::int64_t hi) { return IntegerCell(vValue, lo, hi, fail); };
    switch (vColumn.type) {
    case ColumnType::Boolean:
        if (!vValue.is_boolean()) {
            throw fail("expected true or false");
        }
        return vValue.get<bool>();
    case ColumnType::Byte: return integer(0, 255);
    case ColumnType::Integer: return integer(-32768, 32767);
    case ColumnType::Long:
    case ColumnType::AutoNumber:
        return integer(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
    case ColumnType::Currency: {
        std::int64_t v = 0;
        const std::string text = vValue.is_string() ? vValue.get<std::string>() : vValue.dump();
        if (!(vValue.is_string() || vValue.is_number()) || !ParseCurrency(text, v)) {
            throw fail("expected an amount with at most 4 decimals, e.g. \"12.50\"");
        }
        return v;
    }
    case ColumnType::Single:
    case ColumnType::Double:
        if (!vValue.is_number()) {
            throw fail("expected a number");
        }
        if (vColumn.type == ColumnType::Single && std::fabs(vValue.get<double>()) > std::numeric_limits<float>::max()) {
            throw fail("the number is out of the column's range");
        }
        return vValue.get<double>();
    case ColumnType::DateTime: {
        double days = 0;
        if (!vValue.is_string() || !ParseDateTime(vValue.get<std::string>(), days)) {
            throw fail("expected a date as \"YYYY-MM-DD\" or \"YYYY-MM-DD HH:MM:SS\"");
        }
        return days;
    }
    case ColumnType::Text:
    case ColumnType::Memo: return TextCell(vValue, vColumn, fail);
    }
    throw fail("unknown column type");
}

ColumnDesc ParseColumn(const json& vColumn, const TableDesc& vTable) {
    ColumnDesc col;
    if (!vColumn.is_object()) {
        throw DescriptionError(Where(vTable, nullptr, 0) + ": a column must be an object");
    }
    col.name = TextMember(vColumn, "name", Where(vTable, nullptr, 0));
    CheckName(col.name, Where(vTable, nullptr, 0) + ", a column");
    const auto where = Where(vTable, &col, 0);
    const auto typeIt = vColumn.find("type");
    if (typeIt == vColumn.end() || !typeIt->is_string()) {
        throw DescriptionError(where + ": the column needs a \"type\" (" + TypeList() + ")");
    }
    if (!ColumnTypeFromName(typeIt->get<std::string>(), col.type)) {
        throw DescriptionError(where + ": unknown type \"" + typeIt->get<std::string>() + "\" (known: " + TypeList() +
                               ")");
    }
    if (col.type == ColumnType::Text) {
        col.size = 255;
        if (const auto it = vColumn.find("size"); it != vColumn.end()) {
            if (!it->is_number_integer() || it->get<std::int64_t>() < 1 || it->get<std::int64_t>() > 255) {
                throw DescriptionError(where + ": a Text column's size is 1 to 255 characters");
            }
            col.size = it->get<int>();
        }
    } else if (vColumn.contains("size")) {
        throw DescriptionError(where + ": only Text columns have a size");
    }
    col.properties = ParseProperties(vColumn, where);
    return col;
}

}  // namespace

bool ParseDateTime(const std::string& vText, double& rDays) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char tail = 0;
    const int n = std::sscanf(vText.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail);
    if (!(n == 3 || n == 6) || (n == 3 && vText.size() != 10)) {
        return false;
    }
    static const int mdays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 100 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > mdays[mo - 1] || h > 23 || mi > 59 || s > 59 ||
        h < 0 || mi < 0 || s < 0) {
        return false;
    }
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (mo == 2 && d == 29 && !leap) {
        return false;
    }
    const double day = static_cast<double>(DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)));
    const double frac = (h * 3600 + mi * 60 + s) / 86400.0;
    // Before 1899-12-30 the engine stores the day negative and the time as a positive fraction.
    rDays = day >= 0 ? day + frac : day - frac;
    return true;
}

namespace describe {

namespace {

// One row of a table: a list of values in column order or an object by column name; a Yes/No
// column left out is No.
std::vector<Cell> ParseRow(const json& r, const TableDesc& table, std::size_t rowNo) {
    std::vector<Cell> cells(table.columns.size());
    std::vector<bool> given(table.columns.size(), false);
    if (r.is_array()) {
        if (r.size() > table.columns.size()) {
            throw DescriptionError(Where(table, nullptr, rowNo) + ": the row has " + std::to_string(r.size()) +
                                   " values for " + std::to_string(table.columns.size()) + " columns");
        }
        for (std::size_t i = 0; i < r.size(); ++i) {
            cells[i] = ParseCell(r[i], table, table.columns[i], rowNo);
            given[i] = true;
        }
    } else if (r.is_object()) {
        for (const auto& [key, value] : r.items()) {
            const auto k = NameKey(Utf8ToUtf16(key));
            const auto it = std::find_if(table.columns.begin(), table.columns.end(),
                                         [&](const ColumnDesc& c) { return NameKey(c.name) == k; });
            if (it == table.columns.end()) {
                throw DescriptionError(Where(table, nullptr, rowNo) + ": unknown column \"" + key + "\"");
            }
            const auto i = static_cast<std::size_t>(it - table.columns.begin());
            cells[i] = ParseCell(value, table, *it, rowNo);
            given[i] = true;
        }
    } else {
        throw DescriptionError(Where(table, nullptr, rowNo) + ": a row is a list of values or an object");
    }
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (!given[i] && table.columns[i].type == ColumnType::Boolean) {
            cells[i] = false;
        }
    }
    return cells;
}

}  // namespace

TableDesc ParseTable(const json& vTable) {
    TableDesc table;
    table.name = ObjectName(vTable, "a table");
    const auto where = Where(table, nullptr, 0);
    table.properties = ParseProperties(vTable, where);
    const auto cols = vTable.find("columns");
    if (cols == vTable.end() || !cols->is_array() || cols->empty()) {
        throw DescriptionError(where + ": a table needs at least one column");
    }
    std::set<std::u16string> names;
    for (const auto& c : *cols) {
        auto col = ParseColumn(c, table);
        if (!names.insert(NameKey(col.name)).second) {
            throw DescriptionError(Where(table, &col, 0) + ": duplicate column name");
        }
        table.columns.push_back(std::move(col));
    }
    if (table.columns.size() > jetformat::kMaxColumns) {
        throw DescriptionError(where + ": a table has at most 255 columns");
    }
    const auto rows = vTable.find("rows");
    if (rows == vTable.end()) {
        return table;
    }
    if (!rows->is_array()) {
        throw DescriptionError(where + ": \"rows\" must be a list");
    }
    std::size_t rowNo = 0;
    for (const auto& r : *rows) {
        table.rows.push_back(ParseRow(r, table, ++rowNo));
    }
    return table;
}

}  // namespace describe

}  // namespace morvane::jetwriter
