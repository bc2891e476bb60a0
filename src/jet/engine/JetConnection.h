#pragma once
// One open database of the Jet schema source: its reading (our own decoder in this process, or
// the reference reader of the tests), the questions asked of it and what it has told so far.
// Every failure of the reading becomes a VbError here, by its kind, naming the file.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "generator/SchemaSource.h"
#include "jet/engine/JetDatabaseFile.h"
#include "jet/reading/JetMessages.h"
#include "jet/engine/JetQueryShape.h"
#include "jet/reading/JetReading.h"
#include "jet/engine/JetSchemaEngine.h"

namespace morvane::jetsource {

struct ColumnInfo {
    jetwire::Column Wire;
    Text Name;
    std::vector<jetwire::WireProperty> Stored;
};

struct TableDetail {
    std::uint32_t Rows = 0;
    std::vector<jetwire::WireProperty> Own;
    std::vector<ColumnInfo> Columns;
};

// The property objects of a table's columns, built once and shared by the definition's fields
// and by the fields of every record: per column every property after Value (the built-in ones,
// then the stored ones). A definition's field has the failing DefinitionValueProperty first.
struct SharedColumns {
    std::vector<PropertyList> AfterValue;
};

struct QueryDetail {
    std::vector<QueryDefRow> Rows;
    std::vector<jetwire::WireProperty> Own;
};

class Connection : public std::enable_shared_from_this<Connection> {
public:
    // The file as the engine checked it: its absolute path, and the file itself, which the
    // in-process reading reads through instead of opening it again.
    Connection(Text path, CheckedDatabase file, const JetEngineOptions& options);

    [[nodiscard]] const Text& Path() const { return mPath; }
    [[nodiscard]] const JetEngineOptions& Options() const { return mOptions; }

    // Opens the file and reads the catalog.
    void Open();
    void Close();

    [[nodiscard]] const std::vector<jetwire::CatalogEntry>& Catalog() const { return mCatalog; }
    [[nodiscard]] bool Jet3() const { return mVersion == 0; }

    // A table's details. Only the last few tables keep theirs here (a walk goes table by
    // table); what is handed out holds what it uses.
    std::shared_ptr<const TableDetail> Table(const std::string& name);
    // The shared properties of a table's columns, kept the same way.
    std::shared_ptr<const SharedColumns> Shared(const std::string& name);
    // A query's rows, asked for each time (its shape is kept by its definition).
    QueryDetail Query(std::int32_t id);

    // A cursor over the table's records; columns is the mask of the columns its batches carry
    // (jetwire::RecordsRequest; empty: all).
    std::uint32_t OpenCursor(const std::string& table, const std::string& columns = {});
    // The next batch of records; false when it is the last.
    // The first batch of a cursor is small, so that the generator can start on it soon.
    // The values land row after row in out, columns values per row, overwriting what out held:
    // its values are used again, a text keeping its room, so that a walk allocates little
    // after its first batches. rows says how many.
    bool NextBatch(std::uint32_t cursor, std::size_t columns, std::vector<Variant>& out, std::size_t& rowsOut,
                   bool first);
    void CloseCursor(std::uint32_t cursor);
    // The values of the last walk's batches, for the next walk to fill again (its texts keep
    // their room): a walk takes them when it starts and gives them back when it ends.
    [[nodiscard]] std::vector<Variant> TakeBatchRoom() { return std::move(mBatchRoom); }
    void KeepBatchRoom(std::vector<Variant>&& room) {
        if (room.capacity() >= mBatchRoom.capacity()) mBatchRoom = std::move(room);
    }

private:
    [[noreturn]] void Damaged(const Text& why);
    [[noreturn]] void Failed(const jetwire::ReadFailure& failure);
    // Asks the reading, with its failures raised as VbErrors.
    template <class Ask>
    auto Asking(Ask&& ask) -> decltype(ask(std::declval<jetwire::IJetReading&>())) {
        if (mClosed) Closed();
        try {
            return ask(*mReading);
        } catch (const jetwire::ReadFailure& f) {
            Failed(f);
        }
    }
    [[noreturn]] void Closed();

    Text mPath;
    std::string mAbsolute;
    std::shared_ptr<platform::DatabaseReadFile> mFile;  // until it is opened
    JetEngineOptions mOptions;
    std::unique_ptr<jetwire::IJetReading> mReading;
    std::uint8_t mVersion = 0;
    bool mClosed = false;
    std::vector<jetwire::CatalogEntry> mCatalog;
    std::vector<std::pair<std::string, std::shared_ptr<const TableDetail>>> mTables;
    std::vector<std::pair<std::string, std::shared_ptr<const SharedColumns>>> mShared;
    jetwire::RecordBatch mBatch;      // the last batch of records as it came
    std::vector<Variant> mBatchRoom;  // see TakeBatchRoom
};

}  // namespace morvane::jetsource
