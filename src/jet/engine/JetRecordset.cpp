#include "jet/engine/JetRecordset.h"

#include "jet/engine/JetProperties.h"
#include "jet/engine/JetValues.h"
#include "text/Err.h"

namespace morvane::jetsource {

// One record as its fields show it, made when the record's fields are first asked for. The
// fields and their Value properties live inside it; what they hand out shares its lifetime.
class RecordSnapshot : public std::enable_shared_from_this<RecordSnapshot> {
public:
    class ValueOf final : public IProperty {
    public:
        explicit ValueOf(const Variant& value) : mValue(value) {}
        Text Name() override { return u"Value"; }
        Variant Value() override { return mValue; }
        // It does not change, but every record has a new one: nothing is gained by keeping it.
        [[nodiscard]] bool IsInvariant() const override { return false; }

    private:
        const Variant& mValue;
    };

    class Field final : public IField {
    public:
        Field(RecordSnapshot& owner, const ColumnInfo& column, const PropertyList& afterValue, const Variant& value)
            : mOwner(owner), mColumn(column), mAfterValue(afterValue), mValue(value), mValueProperty(value) {}
        Text Name() override { return mColumn.Name; }
        Variant Value() override { return mValue; }
        PropertyList Properties() override {
            return FieldProperties(mAfterValue, std::shared_ptr<IProperty>(mOwner.shared_from_this(), &mValueProperty));
        }

    private:
        RecordSnapshot& mOwner;
        const ColumnInfo& mColumn;
        const PropertyList& mAfterValue;
        const Variant& mValue;
        ValueOf mValueProperty;
    };

    RecordSnapshot(std::shared_ptr<Connection> conn, std::shared_ptr<const TableDetail> detail,
                   std::shared_ptr<const SharedColumns> shared)
        : mConn(std::move(conn)),
          mDetail(std::move(detail)),
          mShared(std::move(shared)),
          mValues(mDetail->Columns.size()) {
        mFields.reserve(mDetail->Columns.size());
        for (std::size_t i = 0; i < mDetail->Columns.size(); ++i)
            mFields.emplace_back(*this, mDetail->Columns[i], mShared->AfterValue[i], mValues[i]);
    }

    // Takes the values of the next record (moved from values). Only for a snapshot of which
    // nothing is held outside, so that nobody sees its values change.
    void Load(Variant* values) {
        for (std::size_t i = 0; i < mValues.size(); ++i) mValues[i] = std::move(values[i]);
    }
    [[nodiscard]] const Variant& ValueAt(std::size_t column) const { return mValues.at(column); }
    RecordSnapshot(const RecordSnapshot&) = delete;
    RecordSnapshot& operator=(const RecordSnapshot&) = delete;

    FieldList Fields() {
        const auto self = shared_from_this();
        FieldList out;
        out.reserve(mFields.size());
        for (auto& f : mFields) out.push_back(std::shared_ptr<IField>(self, &f));
        return out;
    }

private:
    std::shared_ptr<Connection> mConn;
    std::shared_ptr<const TableDetail> mDetail;
    std::shared_ptr<const SharedColumns> mShared;
    std::vector<Variant> mValues;
    std::vector<Field> mFields;
};

JetRecordset::JetRecordset(std::shared_ptr<Connection> conn, std::string table, Text tableName,
                           const ColumnChoice* choose)
    : mConn(std::move(conn)), mTable(std::move(table)), mTableName(std::move(tableName)) {
    mDetail = mConn->Table(mTable);
    mShared = mConn->Shared(mTable);
    const std::size_t n = mDetail->Columns.size();
    mColumns.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        mColumns.push_back(RecordColumn{mDetail->Columns[i].Name, true, &mShared->AfterValue[i],
                                        GivesText(mDetail->Columns[i].Wire.Type)});
    std::vector<bool> wanted(n, true);
    if (choose != nullptr && *choose) (*choose)(mColumns, wanted);
    std::string mask;
    mSlot.assign(n, kNotSent);
    for (std::size_t i = 0; i < n; ++i)
        if (i < wanted.size() && wanted[i]) mSlot[i] = mSent++;
    if (mSent < n) {
        mask.resize(n);
        for (std::size_t i = 0; i < n; ++i) mask[i] = static_cast<char>(mSlot[i] != kNotSent ? 1 : 0);
    }
    mCursor = mConn->OpenCursor(mTable, mask);
    mBatch = mConn->TakeBatchRoom();
    Fill();
}

JetRecordset::~JetRecordset() {
    mConn->CloseCursor(mCursor);
    mConn->KeepBatchRoom(std::move(mBatch));
}

void JetRecordset::MoveNext() {
    if (mRow >= mRows) Raise(jeterr::NoCurrentRecord, kSource, u"No current record.");
    mSpare = std::move(mCurrent);
    ++mRow;
    if (mRow >= mRows) Fill();
}

FieldList JetRecordset::Fields() {
    if (mRow >= mRows) Raise(jeterr::NoCurrentRecord, kSource, u"No current record.");
    if (mSent < mColumns.size()) Raise(errc::InvalidOperation, kSource);  // not every column was read
    // The record's values move into its snapshot; later calls for the same record give the
    // same fields. The last record's snapshot is used again when nothing of it is held.
    if (!mCurrent) {
        if (mSpare && mSpare.use_count() == 1) {
            mCurrent = std::move(mSpare);
        } else {
            mCurrent = std::make_shared<RecordSnapshot>(mConn, mDetail, mShared);
        }
        mCurrent->Load(mBatch.data() + mRow * mDetail->Columns.size());
    }
    return mCurrent->Fields();
}

const Variant& JetRecordset::ColumnValue(std::size_t column) {
    if (mRow >= mRows) Raise(jeterr::NoCurrentRecord, kSource, u"No current record.");
    if (column >= mColumns.size()) Raise(errc::SubscriptRange, kSource);
    const std::size_t slot = mSlot[column];
    if (slot == kNotSent) Raise(errc::InvalidOperation, kSource);
    // Once the record's fields were asked for, its values live in its snapshot.
    if (mCurrent) return mCurrent->ValueAt(column);
    return mBatch[mRow * mSent + slot];
}

void JetRecordset::Fill() {
    mRow = 0;
    mRows = 0;
    while (mRows == 0 && mMore) {
        mMore = mConn->NextBatch(mCursor, mSent, mBatch, mRows, mFirst);
        mFirst = false;
    }
}

}  // namespace morvane::jetsource
