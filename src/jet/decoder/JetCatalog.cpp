#include "jet/decoder/JetCatalog.h"

#include <string>
#include <vector>

#include "jet/decoder/JetDecodeError.h"
#include "jet/decoder/JetRows.h"
#include "jet/decoder/JetValues.h"

namespace morvane::jetdecoder {

namespace {

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

int ColumnNamed(const TableDef& t, std::string_view name) {
    for (std::size_t i = 0; i < t.Columns.size(); ++i)
        if (SameName(t.Columns[i].Name, name)) return static_cast<int>(i);
    return -1;
}

}  // namespace

std::optional<std::uint32_t> FindTablePage(const JetFile& file, std::string_view name) {
    const TableDef catalog = ReadTableDef(file, "MSysObjects", kCatalogPage);
    const int id = ColumnNamed(catalog, "Id"), objName = ColumnNamed(catalog, "Name"),
              type = ColumnNamed(catalog, "Type");
    if (id < 0 || objName < 0 || type < 0) ThrowDamaged("MSysObjects: catalog columns missing");
    RowCursor cursor(file, catalog, true);
    std::vector<Field> fields;
    while (cursor.Next(fields)) {
        const auto t = ToWireValue(file, catalog.Columns[type], fields[type], "MSysObjects");
        if (t.Tag != jetwire::kInt || t.Int != 1) continue;
        const auto n = ToWireValue(file, catalog.Columns[objName], fields[objName], "MSysObjects");
        if (!SameName(n.Bytes, name)) continue;
        const auto i = ToWireValue(file, catalog.Columns[id], fields[id], "MSysObjects");
        return static_cast<std::uint32_t>(i.Int) & 0x00FFFFFFu;
    }
    return std::nullopt;
}

std::optional<TableDef> ReadTableDefByName(const JetFile& file, std::string_view name) {
    const auto page = FindTablePage(file, name);
    if (!page) return std::nullopt;
    return ReadTableDef(file, std::string(name), *page);
}

}  // namespace morvane::jetdecoder
