#pragma once
// One open database of the Jet schema source: the reader process, the requests to it and
// what it has told so far. Every failure of the conversation becomes a VbError here: the
// reader's own failures by their kind, a reader that dies, hangs or talks nonsense as 3343
// naming the file.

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
#include "jet/JetMessages.h"
#include "jet/JetQueryShape.h"
#include "jet/JetReaderProcess.h"
#include "jet/JetSchemaEngine.h"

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
// and by the fields of every record: per column, the failing Value of the definition's field,
// and every property after Value (the built-in ones, then the stored ones).
struct SharedColumns {
    std::vector<std::shared_ptr<IProperty>> DefinitionValue;
    std::vector<PropertyList> AfterValue;
};

struct QueryDetail {
    std::vector<QueryDefRow> Rows;
    std::vector<jetwire::WireProperty> Own;
};

class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(Text path, std::string absolute, const JetEngineOptions& options, std::string readerPath);

    [[nodiscard]] const Text& Path() const { return mPath; }
    [[nodiscard]] const JetEngineOptions& Options() const { return mOptions; }

    // Starts the reader, opens the file and reads the catalog.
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
    // The first batch of a cursor is small, so that the generator can start on it soon; the
    // next one is asked for ahead.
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
    [[noreturn]] void ReaderFailed();
    [[noreturn]] void Malformed();
    // One request; the body of its answer after kOk, or a failure raised.
    std::string Ask(const jetwire::Request& request);
    // Asks for the cursor's next batch without waiting: the reader reads it while this side
    // works through the last one. A reader that cannot be asked fails at the next request.
    void AskAhead(std::uint32_t cursor, std::uint32_t rows);
    // Before any other request: the answer asked ahead is taken in and kept for its cursor.
    void DropAhead();
    // The next answer into a buffer that keeps its room from one answer to the next; its body.
    std::string_view AwaitInto(std::string& buffer);
    // An answer's body after kOk, or its failure raised.
    std::string_view Body(const std::string& answer);
    template <class Answer>
    Answer Decoded(std::string_view body) {
        Answer a;
        if (!jetwire::DecodeAnswer(body, a)) Malformed();
        return a;
    }

    Text mPath;
    std::string mAbsolute;
    JetEngineOptions mOptions;
    JetReaderProcess mReader;
    std::uint8_t mVersion = 0;
    bool mClosed = false;
    std::vector<jetwire::CatalogEntry> mCatalog;
    std::vector<std::pair<std::string, std::shared_ptr<const TableDetail>>> mTables;
    bool mAhead = false;  // a kNext asked ahead awaits its answer
    std::uint32_t mAheadCursor = 0;
    std::vector<std::pair<std::string, std::shared_ptr<const SharedColumns>>> mShared;
    std::map<std::uint32_t, std::string> mKept;  // answers asked ahead, taken in early, by cursor
    std::string mBatchAnswer;                    // the last batch of records as it came
    std::vector<Variant> mBatchRoom;             // see TakeBatchRoom
};

}  // namespace morvane::jetsource
