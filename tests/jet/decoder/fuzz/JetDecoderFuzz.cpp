// Fuzz entry point over the decoder alone: open the bytes as a Jet file, read the catalog, and
// every table it names (each definition page once): definition, rows, values, long values.
// Anything but the decoder's own error is a fault.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "jet/decoder/JetCatalog.h"
#include "jet/decoder/JetDecodeError.h"
#include "jet/decoder/JetFile.h"
#include "jet/decoder/JetRows.h"
#include "jet/decoder/JetTableDef.h"
#include "jet/format/JetText.h"
#include "jet/reading/WireValues.h"

using namespace morvane::jetdecoder;

namespace {

// Reads the table's rows and values; returns the values of the columns named Id and Type of
// each row (the catalog's), when asked.
void ReadTable(const JetFile& file, std::uint32_t page, std::vector<std::pair<std::int64_t, std::int64_t>>* catalog) {
    const TableDef t = ReadTableDef(file, page == 2 ? "MSysObjects" : "table", page);
    int id = -1, type = -1;
    for (std::size_t i = 0; i < t.Columns.size(); ++i) {
        if (t.Columns[i].Name == "Id") id = static_cast<int>(i);
        if (t.Columns[i].Name == "Type") type = static_cast<int>(i);
    }
    RowCursor cursor(file, t);
    std::vector<Field> fields;
    while (cursor.Next(fields)) {
        std::vector<morvane::jetwire::WireValue> row;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            try {
                row.push_back(morvane::jetreader::ToWireValue(file, t.Columns[i], fields[i], t.Name));
            } catch (const DecodeError&) {
                row.emplace_back();  // one damaged long value: the rest of the row still reads
            }
        }
        if (catalog && id >= 0 && type >= 0) catalog->emplace_back(row[id].Int, row[type].Int);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)morvane::jetformat::Jet4TextToUtf8(bytes.substr(0, 512));
    (void)morvane::jetformat::AnsiTextToUtf8(bytes.substr(0, 512));
    if (size >= 17) {
        try {
            (void)morvane::jetreader::NumericToString(bytes.substr(0, 17), static_cast<unsigned char>(bytes[0]));
        } catch (const DecodeError&) {
        }
    }
    try {
        const JetFile file{std::string(bytes)};
        std::vector<std::pair<std::int64_t, std::int64_t>> catalog;
        try {
            ReadTable(file, 2, &catalog);
        } catch (const DecodeError&) {
        }
        try {
            (void)FindTablePage(file, "MSysQueries");
        } catch (const DecodeError&) {
        }
        std::set<std::uint32_t> done{2};
        for (const auto& [id, type] : catalog) {
            const auto page = static_cast<std::uint32_t>(id) & morvane::jetformat::kPageOfId;
            if (type != 1 || !done.insert(page).second) continue;
            try {
                ReadTable(file, page, nullptr);
            } catch (const DecodeError&) {
            }
        }
    } catch (const DecodeError&) {
    }
    return 0;
}
