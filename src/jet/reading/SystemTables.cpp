#include "jet/reading/SystemTables.h"

#include <limits>
#include <unordered_map>

#include "jet/decoder/JetIndex.h"
#include <set>

#include "jet/reading/FieldDecoder.h"
#include "jet/reading/JetBackend.h"
#include "text/Text.h"

namespace morvane::jetreader {

using namespace morvane::jetwire;

namespace {

// The longest name of an object, in UTF-16 units.
constexpr std::size_t kMaxObjectName = 64;

bool SameAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// A table's columns by name, without ASCII letter case; -1 for a column the table lacks.
class Columns {
public:
    explicit Columns(const TableDef& def) : mDef(def) {}
    int operator[](std::string_view name) const {
        for (std::size_t i = 0; i < mDef.Columns.size(); ++i)
            if (SameAscii(mDef.Columns[i].Name, name)) return static_cast<int>(i);
        return -1;
    }

private:
    const TableDef& mDef;
};

std::int64_t AsInt(const std::vector<WireValue>& row, int c) {
    if (c < 0) return 0;
    const WireValue& v = row[c];
    return v.Tag == kInt || v.Tag == kBool || v.Tag == kCurrency ? v.Int : 0;
}
std::string AsText(const std::vector<WireValue>& row, int c) {
    if (c < 0) return {};
    const WireValue& v = row[c];
    return v.Tag == kText || v.Tag == kBinary ? v.Bytes : std::string();
}
std::int32_t AsLong(const std::vector<WireValue>& row, int c) { return static_cast<std::int32_t>(AsInt(row, c)); }
WireValue At(const std::vector<WireValue>& row, int c) { return c < 0 ? WireValue{} : row[c]; }

// Each entry's place in the catalog's name index, where the index lists exactly the rows read,
// each once; otherwise every entry keeps -1 and the engine's order is approximated.
void ApplyNameOrder(IJetBackend& backend, bool jet3, std::vector<CatalogEntry>& entries) {
    // The backend gives no page past the end of the file, and the walk reads no index page
    // twice: it is bounded by the file's pages.
    const auto ids = jetdecoder::CatalogIdsInNameOrder([&](std::uint32_t page) { return backend.PageBytes(page); },
                                                       jet3, std::numeric_limits<std::uint32_t>::max());
    if (!ids || ids->size() != entries.size()) return;
    std::unordered_map<std::int32_t, std::int32_t> position;
    for (std::size_t i = 0; i < ids->size(); ++i)
        if (!position.emplace((*ids)[i], static_cast<std::int32_t>(i)).second) return;
    std::vector<std::int32_t> found(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto at = position.find(entries[i].Id);
        if (at == position.end()) return;
        found[i] = at->second;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) entries[i].NameOrder = found[i];
}

}  // namespace

Catalog ReadCatalog(IJetBackend& backend, bool jet3) {
    const auto table = backend.OpenTable("MSysObjects", kCatalogPage);
    const TableDef& def = table->Definition();
    const Columns col(def);
    const int cId = col["Id"], cName = col["Name"], cType = col["Type"], cFlags = col["Flags"],
              cCreate = col["DateCreate"], cUpdate = col["DateUpdate"], cConnect = col["Connect"],
              cDatabase = col["Database"], cForeign = col["ForeignName"], cLv = col["LvProp"];
    if (cId < 0 || cName < 0 || cType < 0) throw DamagedFile("catalog columns missing");
    Catalog out;
    std::vector<WireValue> row;
    std::string objectName;             // of the row being read, once known
    std::set<std::uint32_t> pagesRead;  // the pages its rows came from
    auto place = [&]() -> std::string {
        const IJetTable::RowPlace p = table->Place();
        if (!p.Known) return {};
        return "row " + std::to_string(p.Row) + " of page " + std::to_string(p.Page);
    };
    // Every row of the catalog is an object: a row that cannot be read, or whose name cannot be
    // one, is damage naming where it lies, never a gap in the modules.
    auto damaged = [&](const std::string& why) {
        std::string where = "catalog (MSysObjects)";
        if (const std::string at = place(); !at.empty()) where += ", " + at;
        if (!objectName.empty()) where += " (object " + objectName + ")";
        throw DamagedFile(where + ": " + why);
    };
    for (;;) {
        objectName.clear();
        try {
            if (!table->NextRow()) break;
        } catch (const DamagedFile& e) {
            const std::string why = e.what();
            // The decoder's own messages name the catalog, the row and its page already.
            if (why.rfind("MSysObjects", 0) == 0) throw;
            const std::string at = place();
            throw DamagedFile("catalog (MSysObjects), the row after " + (at.empty() ? std::string("its start") : at) +
                              ": " + why);
        }
        if (const IJetTable::RowPlace p = table->Place(); p.Known) pagesRead.insert(p.Page);
        try {
            // The name first, so that a failure further on can name the object.
            row.assign(def.Columns.size(), WireValue{});
            row[cName] = DecodeField(*table, static_cast<std::size_t>(cName), jet3);
            objectName = AsText(row, cName);
            for (std::size_t c = 0; c < def.Columns.size(); ++c)
                if (static_cast<int>(c) != cName) row[c] = DecodeField(*table, c, jet3);
        } catch (const DamagedFile& e) {
            damaged(e.what());
        }
        const std::size_t units = Utf8ToText(objectName).size();
        if (units == 0) damaged("an object without a name");
        if (units > kMaxObjectName)
            damaged("a name of " + std::to_string(units) + " characters (at most " + std::to_string(kMaxObjectName) +
                    ")");
        CatalogEntry e;
        e.Name = objectName;
        e.Id = AsLong(row, cId);
        e.Type = AsLong(row, cType);
        e.Flags = AsLong(row, cFlags);
        e.DateCreate = At(row, cCreate);
        e.DateUpdate = At(row, cUpdate);
        e.Connect = AsText(row, cConnect);
        e.Database = AsText(row, cDatabase);
        e.ForeignName = AsText(row, cForeign);
        out.Entries.push_back(std::move(e));
        out.LvProps.push_back(AsText(row, cLv));
    }
    // The catalog's definition counts its rows: a row whose slot looks deleted or that its page
    // no longer lists is read as no row at all, and only this count tells.
    if (out.Entries.size() != def.Rows) {
        std::string pages;
        for (const std::uint32_t p : pagesRead) pages += (pages.empty() ? "" : ", ") + std::to_string(p);
        if (!pages.empty()) pages = (pagesRead.size() == 1 ? ", page " : ", pages ") + pages;
        throw DamagedFile("catalog (MSysObjects" + pages + "): " + std::to_string(out.Entries.size()) +
                          " objects read where its table definition counts " + std::to_string(def.Rows) +
                          " (a row marked deleted or missing from its page)");
    }
    ApplyNameOrder(backend, jet3, out.Entries);
    return out;
}

std::map<std::int32_t, std::vector<QueryRow>> ReadQueryRows(IJetBackend& backend,
                                                            const std::vector<CatalogEntry>& catalog, bool jet3) {
    std::map<std::int32_t, std::vector<QueryRow>> out;
    const CatalogEntry* found = nullptr;
    for (const auto& e : catalog)
        if (e.Type == objtype::kTable && e.Name == "MSysQueries") found = &e;
    if (!found) return out;
    const auto table = backend.OpenTable(found->Name, static_cast<std::uint32_t>(found->Id) & kPageOfId);
    const Columns col(table->Definition());
    const int cAttr = col["Attribute"], cExpr = col["Expression"], cFlag = col["Flag"], cN1 = col["Name1"],
              cN2 = col["Name2"], cObj = col["ObjectId"], cOrder = col["Order"];
    if (cAttr < 0 || cObj < 0) throw DamagedFile("query catalog columns missing");
    std::vector<WireValue> row;
    while (table->NextRow()) {
        DecodeRow(*table, jet3, row);
        QueryRow q;
        q.Attribute = AsLong(row, cAttr);
        q.Flag = AsLong(row, cFlag);
        q.Expression = AsText(row, cExpr);
        q.Name1 = AsText(row, cN1);
        q.Name2 = AsText(row, cN2);
        q.Order = AsText(row, cOrder);
        out[AsLong(row, cObj)].push_back(std::move(q));
    }
    return out;
}

}  // namespace morvane::jetreader
