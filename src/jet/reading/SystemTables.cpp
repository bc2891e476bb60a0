#include "jet/reading/SystemTables.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <unordered_map>

#include <set>
#include <utility>

#include "jet/decoder/JetIndex.h"
#include "jet/reading/FieldDecoder.h"
#include "jet/reading/JetBackend.h"
#include "text/Text.h"

namespace morvane::jetreader {

using namespace morvane::jetwire;

namespace {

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

namespace {

namespace catalogcol = jetformat::catalogcol;

// The catalog's walk: its rows one by one, each an object, and the pages they came from. Every
// row of the catalog is an object: a row that cannot be read, or whose name cannot be one, is
// damage naming where it lies, never a gap in the modules.
class CatalogWalk {
public:
    CatalogWalk(IJetBackend& backend, bool jet3)
        : mTable(backend.OpenTable(std::string(jetformat::kCatalogTable), kCatalogPage)),
          mDef(mTable->Definition()),
          mJet3(jet3) {
        const Columns col(mDef);
        cId = col[catalogcol::kId], cName = col[catalogcol::kName], cType = col[catalogcol::kType];
        cFlags = col[catalogcol::kFlags], cCreate = col[catalogcol::kDateCreate];
        cUpdate = col[catalogcol::kDateUpdate], cConnect = col[catalogcol::kConnect];
        cDatabase = col[catalogcol::kDatabase], cForeign = col[catalogcol::kForeignName],
        cLv = col[catalogcol::kLvProp];
        if (cId < 0 || cName < 0 || cType < 0) throw DamagedFile("catalog columns missing");
    }

    // The next row into out (false at the end).
    bool Next(Catalog& out) {
        mObjectName.clear();
        try {
            if (!mTable->NextRow()) return false;
        } catch (const DamagedFile& e) {
            const std::string why = e.what();
            // The decoder's own messages name the catalog, the row and its page already.
            if (why.rfind(jetformat::kCatalogTable, 0) == 0) throw;
            const std::string at = Place();
            throw DamagedFile("catalog (MSysObjects), the row after " + (at.empty() ? std::string("its start") : at) +
                              ": " + why);
        }
        if (const IJetTable::RowPlace p = mTable->Place(); p.Known) mPagesRead.insert(p.Page);
        try {
            // The name first, so that a failure further on can name the object.
            mRow.assign(mDef.Columns.size(), WireValue{});
            mRow[cName] = DecodeField(*mTable, static_cast<std::size_t>(cName), mJet3);
            mObjectName = AsText(mRow, cName);
            for (std::size_t c = 0; c < mDef.Columns.size(); ++c)
                if (static_cast<int>(c) != cName) mRow[c] = DecodeField(*mTable, c, mJet3);
        } catch (const DamagedFile& e) {
            Damaged(e.what());
        }
        const std::size_t units = Utf8ToText(mObjectName).size();
        if (units == 0) Damaged("an object without a name");
        if (units > jetformat::kMaxNameLength)
            Damaged("a name of " + std::to_string(units) + " characters (at most " +
                    std::to_string(jetformat::kMaxNameLength) + ")");
        out.Entries.push_back(Entry());
        out.LvProps.push_back(AsText(mRow, cLv));
        return true;
    }

    // The catalog's definition counts its rows: a row whose slot looks deleted or that its page
    // no longer lists is read as no row at all, and only this count tells.
    void CheckCount(std::size_t read) const {
        if (read == mDef.Rows) return;
        std::string pages;
        for (const std::uint32_t p : mPagesRead) pages += (pages.empty() ? "" : ", ") + std::to_string(p);
        if (!pages.empty()) pages = (mPagesRead.size() == 1 ? ", page " : ", pages ") + pages;
        throw DamagedFile("catalog (MSysObjects" + pages + "): " + std::to_string(read) +
                          " objects read where its table definition counts " + std::to_string(mDef.Rows) +
                          " (a row marked deleted or missing from its page)");
    }

private:
    std::string Place() const {
        const IJetTable::RowPlace p = mTable->Place();
        if (!p.Known) return {};
        return "row " + std::to_string(p.Row) + " of page " + std::to_string(p.Page);
    }

    [[noreturn]] void Damaged(const std::string& why) const {
        std::string where = "catalog (MSysObjects)";
        if (const std::string at = Place(); !at.empty()) where += ", " + at;
        if (!mObjectName.empty()) where += " (object " + mObjectName + ")";
        throw DamagedFile(where + ": " + why);
    }

    CatalogEntry Entry() const {
        CatalogEntry e;
        e.Name = mObjectName;
        e.Id = AsLong(mRow, cId);
        e.Type = AsLong(mRow, cType);
        e.Flags = AsLong(mRow, cFlags);
        e.DateCreate = At(mRow, cCreate);
        e.DateUpdate = At(mRow, cUpdate);
        e.Connect = AsText(mRow, cConnect);
        e.Database = AsText(mRow, cDatabase);
        e.ForeignName = AsText(mRow, cForeign);
        return e;
    }

    std::unique_ptr<IJetTable> mTable;
    const TableDef& mDef;
    bool mJet3;
    int cId, cName, cType, cFlags, cCreate, cUpdate, cConnect, cDatabase, cForeign, cLv;
    std::vector<WireValue> mRow;
    std::string mObjectName;             // of the row being read, once known
    std::set<std::uint32_t> mPagesRead;  // the pages its rows came from
};

}  // namespace

Catalog ReadCatalog(IJetBackend& backend, bool jet3) {
    CatalogWalk walk(backend, jet3);
    Catalog out;
    while (walk.Next(out)) {
    }
    walk.CheckCount(out.Entries.size());
    ApplyNameOrder(backend, jet3, out.Entries);
    return out;
}

void StoredQueries::Add(std::int32_t id, const QueryRow& row) {
    if (mRuns.empty() || mRuns.back().Id != id) mRuns.push_back({id, static_cast<std::uint32_t>(mRows.size()), 0});
    ++mRuns.back().Count;
    Packed& p = mRows.emplace_back();
    p.Attribute = row.Attribute;
    p.Flag = row.Flag;
    p.TextAt = mTexts.size();
    const std::string* const texts[4] = {&row.Expression, &row.Name1, &row.Name2, &row.Order};
    for (int i = 0; i < 4; ++i) {
        p.Sizes[i] = static_cast<std::uint32_t>(texts[i]->size());
        mTexts += *texts[i];
    }
}

void StoredQueries::Settle() {
    std::stable_sort(mRuns.begin(), mRuns.end(), [](const Run& a, const Run& b) { return a.Id < b.Id; });
    mTexts.shrink_to_fit();
    mRows.shrink_to_fit();
    mRuns.shrink_to_fit();
}

std::vector<QueryRow> StoredQueries::Rows(std::int32_t id) const {
    std::vector<QueryRow> out;
    const auto [from, to] = std::equal_range(mRuns.begin(), mRuns.end(), Run{id, 0, 0},
                                             [](const Run& a, const Run& b) { return a.Id < b.Id; });
    std::size_t count = 0;
    for (auto run = from; run != to; ++run) count += run->Count;
    out.reserve(count);
    for (auto run = from; run != to; ++run) {
        for (std::uint32_t r = run->First; r < run->First + run->Count; ++r) {
            const Packed& p = mRows[r];
            QueryRow& row = out.emplace_back();
            row.Attribute = p.Attribute;
            row.Flag = p.Flag;
            std::string* texts[4] = {&row.Expression, &row.Name1, &row.Name2, &row.Order};
            std::size_t at = p.TextAt;
            for (int i = 0; i < 4; ++i) {
                texts[i]->assign(mTexts, at, p.Sizes[i]);
                at += p.Sizes[i];
            }
        }
    }
    return out;
}

namespace {

// The walk over the rows of the saved queries (MSysQueries) in stored order. Whole decodes every
// field of the current row, in column order, so that of two damaged fields the first is the one
// named; the texts go straight into one row's room, which the caller copies and the next row
// uses again.
class QueryRowWalk {
public:
    QueryRowWalk(IJetBackend& backend, const std::vector<CatalogEntry>& catalog, bool jet3) : mJet3(jet3) {
        const CatalogEntry* found = nullptr;
        for (const auto& e : catalog)
            if (e.Type == objtype::kTable && e.Name == jetformat::kQueriesTable) found = &e;
        if (!found) return;
        mTable = backend.OpenTable(found->Name, static_cast<std::uint32_t>(found->Id) & kPageOfId);
        const Columns col(mTable->Definition());
        namespace querycol = jetformat::querycol;
        cAttr = col[querycol::kAttribute], cFlag = col[querycol::kFlag], cObj = col[querycol::kObjectId];
        if (cAttr < 0 || cObj < 0) throw DamagedFile("query catalog columns missing");
        const std::size_t n = mTable->Definition().Columns.size();
        mRow.resize(n);
        mTextOf.assign(n, nullptr);
        const std::pair<int, std::string*> texts[] = {{col[querycol::kExpression], &mQuery.Expression},
                                                      {col[querycol::kName1], &mQuery.Name1},
                                                      {col[querycol::kName2], &mQuery.Name2},
                                                      {col[querycol::kOrder], &mQuery.Order}};
        for (const auto& [column, text] : texts)
            if (column >= 0) mTextOf[static_cast<std::size_t>(column)] = text;
    }

    // False at the end, and at once when the file has no MSysQueries.
    bool Next() { return mTable && mTable->NextRow(); }

    // The current row's ObjectId, its other fields left as they are.
    std::int32_t ObjectId() {
        const auto c = static_cast<std::size_t>(cObj);
        mRow[c] = DecodeField(*mTable, c, mJet3);
        return AsLong(mRow, cObj);
    }

    // The current row, every field decoded; its ObjectId is then ObjectIdRead().
    const QueryRow& Whole() {
        for (std::size_t c = 0; c < mRow.size(); ++c) {
            if (mTextOf[c] != nullptr) {
                DecodeFieldText(*mTable, c, mJet3, mUnits, *mTextOf[c]);
            } else {
                mRow[c] = DecodeField(*mTable, c, mJet3);
            }
        }
        mQuery.Attribute = AsLong(mRow, cAttr);
        mQuery.Flag = AsLong(mRow, cFlag);
        return mQuery;
    }
    std::int32_t ObjectIdRead() const { return AsLong(mRow, cObj); }

private:
    bool mJet3;
    std::unique_ptr<IJetTable> mTable;
    int cAttr = -1, cFlag = -1, cObj = -1;
    std::vector<WireValue> mRow;
    std::vector<std::string*> mTextOf;  // the row's text a column goes to, if any
    QueryRow mQuery;
    std::u16string mUnits;
};

}  // namespace

StoredQueries ReadQueryRows(IJetBackend& backend, const std::vector<CatalogEntry>& catalog, bool jet3) {
    StoredQueries out;
    QueryRowWalk walk(backend, catalog, jet3);
    while (walk.Next()) {
        const QueryRow& row = walk.Whole();
        out.Add(walk.ObjectIdRead(), row);
    }
    out.Settle();
    return out;
}

std::vector<QueryRow> ReadRowsOfQuery(IJetBackend& backend, const std::vector<CatalogEntry>& catalog, bool jet3,
                                      std::int32_t id) {
    std::vector<QueryRow> out;
    QueryRowWalk walk(backend, catalog, jet3);
    while (walk.Next())
        if (walk.ObjectId() == id) out.push_back(walk.Whole());
    return out;
}

}  // namespace morvane::jetreader
