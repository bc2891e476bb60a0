#pragma once
// The records of a table as the Jet schema source walks them: a cursor in the reader, read in
// batches (the next one asked for ahead), each record's fields made when first asked for.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "generator/SchemaSource.h"
#include "jet/engine/JetConnection.h"

namespace morvane::jetsource {

class RecordSnapshot;

class JetRecordset : public IRecordset {
public:
    // choose, when given, picks the columns the reader sends (ITableDef::OpenRecordsetReading).
    JetRecordset(std::shared_ptr<Connection> conn, std::string table, Text tableName,
                 const ColumnChoice* choose = nullptr);
    ~JetRecordset() override;

    bool IsEOF() override { return mRow >= mRows; }
    void MoveNext() override;
    FieldList Fields() override;
    // Every record's fields show the column's name, its value first, then the column's shared
    // properties.
    const RecordColumnList* Columns() override { return &mColumns; }
    const Variant& ColumnValue(std::size_t column) override;

private:
    void Fill();
    std::shared_ptr<Connection> mConn;
    std::string mTable;
    Text mTableName;
    std::shared_ptr<const TableDetail> mDetail;
    std::shared_ptr<const SharedColumns> mShared;
    RecordColumnList mColumns;
    // Where each column's value lies in a row of the batch; kNotSent for a column left out.
    static constexpr std::size_t kNotSent = static_cast<std::size_t>(-1);
    std::vector<std::size_t> mSlot;
    std::size_t mSent = 0;  // values per row of the batch
    std::uint32_t mCursor = 0;
    bool mMore = true;
    bool mFirst = true;
    std::vector<Variant> mBatch;  // the records of the batch, row after row
    std::size_t mRows = 0;        // in the batch
    std::size_t mRow = 0;         // the current one
    std::shared_ptr<RecordSnapshot> mCurrent;
    std::shared_ptr<RecordSnapshot> mSpare;
};

}  // namespace morvane::jetsource
