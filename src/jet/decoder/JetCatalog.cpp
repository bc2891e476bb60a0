#include "jet/decoder/JetCatalog.h"

#include <string>
#include <vector>

#include "jet/decoder/JetDecodeError.h"
#include "jet/decoder/JetRows.h"
#include "jet/format/FieldValues.h"
#include "jet/format/JetText.h"

namespace morvane::jetdecoder {

namespace {

namespace catalogcol = jetformat::catalogcol;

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

// The number in a field of an integer column; nothing when it is null or of another kind.
std::optional<std::int64_t> IntegerOf(const ColumnDef& c, const Field& f) {
    const jetformat::ColumnType& type = jetformat::ColumnTypeOf(c.Type);
    if (f.Null || type.Kind != jetformat::ValueKind::Integer) return std::nullopt;
    if (f.Bytes.size() < type.Size) ThrowDamaged("MSysObjects: column " + c.Name + " cut short");
    return jetformat::FixedInteger(reinterpret_cast<const unsigned char*>(f.Bytes.data()), type.Size);
}

// The text in a field of a text column; empty for any other.
std::string TextOf(const JetFile& file, const ColumnDef& c, const Field& f) {
    if (f.Null || c.Type != jettype::kText) return {};
    return jetformat::JetTextToUtf8(f.Bytes, file.IsJet3());
}

}  // namespace

std::optional<std::uint32_t> FindTablePage(const JetFile& file, std::string_view name) {
    const TableDef catalog = ReadTableDef(file, std::string(jetformat::kCatalogTable), kCatalogPage);
    const int id = ColumnNamed(catalog, catalogcol::kId), objName = ColumnNamed(catalog, catalogcol::kName),
              type = ColumnNamed(catalog, catalogcol::kType);
    if (id < 0 || objName < 0 || type < 0) ThrowDamaged("MSysObjects: catalog columns missing");
    RowCursor cursor(file, catalog, true);
    std::vector<Field> fields;
    while (cursor.Next(fields)) {
        if (IntegerOf(catalog.Columns[type], fields[type]) != jetformat::objtype::kTable) continue;
        if (!SameName(TextOf(file, catalog.Columns[objName], fields[objName]), name)) continue;
        const std::int64_t i = IntegerOf(catalog.Columns[id], fields[id]).value_or(0);
        return static_cast<std::uint32_t>(i) & jetformat::kPageOfId;
    }
    return std::nullopt;
}

std::optional<TableDef> ReadTableDefByName(const JetFile& file, std::string_view name) {
    const auto page = FindTablePage(file, name);
    if (!page) return std::nullopt;
    return ReadTableDef(file, std::string(name), *page);
}

}  // namespace morvane::jetdecoder
