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
        if (mCell == nullptr) return Variant();
        mCell->FailValue.Hit();
        return mCell->Value;
    }
    PropertyList Properties() override { return mDefinition->Properties(); }

private:
    std::shared_ptr<MemoryField> mDefinition;
    MemoryCell* mCell;
};

}  // namespace

class MemoryRecordset final : public IRecordset {
public:
    explicit MemoryRecordset(MemoryTable& table) : mTable(table) {}
    bool IsEOF() override {
        mTable.FailEOF.Hit();
        return mPosition >= mTable.mRecords.size();
    }
    void MoveNext() override {
        mTable.FailMoveNext.Hit();
        if (mPosition >= mTable.mRecords.size()) Raise(3021, u"DAO.Recordset", u"No current record.");
        ++mPosition;
    }
    FieldList Fields() override {
        mTable.FailRecordFields.Hit();
        if (mPosition >= mTable.mRecords.size()) Raise(3021, u"DAO.Recordset", u"No current record.");
        auto& row = mTable.mRecords[mPosition];
        FieldList fields;
        for (std::size_t i = 0; i < mTable.mFields.size(); ++i) {
            fields.push_back(std::make_shared<MemoryRecordField>(mTable.mFields[i], i < row.size() ? &row[i] : nullptr));
        }
        return fields;
    }

private:
    MemoryTable& mTable;
    std::size_t mPosition = 0;
};

std::unique_ptr<IRecordset> MemoryTable::OpenRecordset(int type, int options) {
    LastRecordsetType = type;
    LastRecordsetOptions = options;
    FailOpenRecordset.Hit();
    return std::make_unique<MemoryRecordset>(*this);
}

}  // namespace morvane::testkit
