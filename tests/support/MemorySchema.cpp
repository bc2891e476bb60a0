/*
 * Walks a MemoryTable's records behind the recordset interface. A record can be read in two ways:
 * Fields() builds field objects for the current row, while Columns() and ColumnValue() hand out
 * shared column data and references to stored values. The second way is offered only when the
 * table is free of faults on record reads. OpenRecordsetReading adds a choice of columns, after
 * which reading an unwanted one fails. A recordset refers to its table without owning it, so the
 * table must outlive it.
 */
#include "support/MemorySchema.h"

namespace morvane::testkit {

namespace {

// A field of the current record: its value, and the table field's own properties.
class MemoryRecordField final : public IField {
public:
    MemoryRecordField(std::shared_ptr<MemoryField> definition, MemoryCell* cell)
        : mDefinition(std::move(definition)), mCell(cell) {}
    Text Name() override { return mDefinition->Name(); }
    Variant Value() override {
        // A record with fewer values than the table has fields has no cell here, and so no fault
        // to hit either.
        if (mCell == nullptr) return Variant();
        mCell->FailValue.Hit();
        return mCell->Value;
    }
    PropertyList Properties() override { return mDefinition->Properties(); }

private:
    std::shared_ptr<MemoryField> mDefinition;
    // Points into the table's stored row, so a value or fault set on the cell after Fields() is
    // still seen. A MemoryTable::Cell call that lengthens the row can leave it dangling.
    MemoryCell* mCell;
};

}  // namespace

// Kept outside the unnamed namespace because MemoryTable names this class as its friend. The
// position runs from 0 to the record count: with two records, 0 and 1 can be read and 2 is the
// end.
class MemoryRecordset final : public IRecordset {
public:
    explicit MemoryRecordset(MemoryTable& table) : mTable(table) {}
    bool IsEOF() override {
        mTable.FailEOF.Hit();
        return mPosition >= mTable.mRecords.size();
    }
    void MoveNext() override {
        // The chosen fault comes before the position check, so it takes precedence over 3021 at
        // the end.
        mTable.FailMoveNext.Hit();
        if (mPosition >= mTable.mRecords.size()) Raise(3021, u"DAO.Recordset", u"No current record.");
        ++mPosition;
    }
    FieldList Fields() override {
        mTable.FailRecordFields.Hit();
        if (mPosition >= mTable.mRecords.size()) Raise(3021, u"DAO.Recordset", u"No current record.");
        // mWanted is empty unless Choose filled it, so a plain recordset passes. One unwanted
        // column fails the whole walk, because the list returned would have to include it.
        for (const bool w : mWanted)
            if (!w) Raise(errc::InvalidOperation, u"DAO.Recordset");  // a column was left out
        auto& row = mTable.mRecords[mPosition];
        FieldList fields;
        for (std::size_t i = 0; i < mTable.mFields.size(); ++i) {
            fields.push_back(
                std::make_shared<MemoryRecordField>(mTable.mFields[i], i < row.size() ? &row[i] : nullptr));
        }
        return fields;
    }

    const RecordColumnList* Columns() override {
        // Decided once, on the first call, and then kept: a fault set on the table later does not
        // withdraw the offer.
        if (!mColumnsKnown) {
            mColumnsKnown = true;
            mOffered = mTable.OfferColumns && !mTable.FailRecordFields.Error && Faultless();
            if (mOffered) {
                mShared.reserve(mTable.mFields.size());
                for (const auto& field : mTable.mFields) mShared.push_back(field->PropertyListCopy());
                // A second loop, started only when mShared is complete, because the columns keep
                // pointers into it that growth could invalidate.
                for (std::size_t i = 0; i < mTable.mFields.size(); ++i) {
                    // A column no record holds a text in is not text-like.
                    bool textLike = false;
                    for (const auto& row : mTable.mRecords)
                        if (i < row.size() && std::holds_alternative<Text>(row[i].Value.Value())) textLike = true;
                    mColumns.push_back(RecordColumn{mTable.mFields[i]->StoredName(), false, &mShared[i], textLike});
                }
            }
        }
        return mOffered ? &mColumns : nullptr;
    }
    const Variant& ColumnValue(std::size_t column) override {
        // Gives the returned reference something lasting to refer to when the row is shorter than
        // the column index.
        static const Variant null;
        if (Columns() == nullptr) Raise(errc::InvalidOperation, u"DAO.Recordset");
        if (mPosition >= mTable.mRecords.size()) Raise(3021, u"DAO.Recordset", u"No current record.");
        if (column < mWanted.size() && !mWanted[column]) Raise(errc::InvalidOperation, u"DAO.Recordset");
        const auto& row = mTable.mRecords[mPosition];
        return column < row.size() ? row[column].Value : null;
    }

    // Asks for the columns to read, when it offers them; the others then fail to be read.
    void Choose(const ColumnChoice& choose) {
        const RecordColumnList* columns = Columns();
        if (columns == nullptr || !choose) return;
        // Every column starts as wanted, so a choose that changes nothing leaves all of them
        // readable.
        std::vector<bool> wanted(columns->size(), true);
        choose(*columns, wanted);
        mWanted = std::move(wanted);
        ++mTable.ColumnChoices;
    }

private:
    // No read of a record's fields can fail, and every property is invariant.
    [[nodiscard]] bool Faultless() const {
        // Looks only at faults on fields, properties and cells; Columns() tests the one on the
        // field walk itself.
        for (const auto& field : mTable.mFields) {
            if (field->FailName.Error || field->FailProperties.Error) return false;
            for (const auto& property : field->PropertyListCopy())
                if (!property->IsInvariant()) return false;
        }
        for (const auto& row : mTable.mRecords)
            for (const auto& cell : row)
                if (cell.FailValue.Error) return false;
        return true;
    }

    MemoryTable& mTable;
    std::size_t mPosition = 0;
    bool mColumnsKnown = false;
    bool mOffered = false;
    std::vector<PropertyList> mShared;
    RecordColumnList mColumns;
    std::vector<bool> mWanted;  // empty: every column
};

std::unique_ptr<IRecordset> MemoryTable::OpenRecordset(int type, int options) {
    // Noted before the fault is hit, so a test can see what was asked for even when opening fails.
    LastRecordsetType = type;
    LastRecordsetOptions = options;
    FailOpenRecordset.Hit();
    return std::make_unique<MemoryRecordset>(*this);
}

std::unique_ptr<IRecordset> MemoryTable::OpenRecordsetReading(const ColumnChoice& choose) {
    auto records = OpenRecordset(kDbOpenTable, kDbConsistent);
    // The cast holds because OpenRecordset above creates exactly this type. Going through it also
    // applies its fault and its record of type and options.
    static_cast<MemoryRecordset&>(*records).Choose(choose);
    return records;
}

}  // namespace morvane::testkit
