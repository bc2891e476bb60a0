#include "jet/reading/DecoderBackend.h"

#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "jet/decoder/JetDecodeError.h"
#include "jet/decoder/JetFile.h"
#include "jet/decoder/JetLongValue.h"
#include "jet/decoder/JetRows.h"
#include "jet/decoder/JetTableDef.h"
#include "jet/reading/WireValues.h"
#include "platform/DatabaseBytes.h"
#include "jet/reading/JetBackend.h"

namespace morvane::jetreader {

namespace {

namespace dec = morvane::jetdecoder;

// Runs f, turning the decoder's errors into the backend's.
template <typename F>
auto Decoding(F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const dec::DecodeError& e) {
        throw DamagedFile(e.what());
    }
}

// The decoder's pages from the platform's file; the first bytes, where the caller read them
// already, from memory.
class FileSource final : public dec::PageSource {
public:
    explicit FileSource(std::shared_ptr<platform::DatabaseReadFile> file, std::string head = {})
        : mFile(std::move(file)), mHead(std::move(head)) {}
    std::uint64_t Size() const override { return mFile->Size(); }
    bool ReadAt(std::uint64_t offset, char* out, std::size_t size) override {
        if (offset <= mHead.size() && size <= mHead.size() - offset) {
            std::memcpy(out, mHead.data() + offset, size);
            return true;
        }
        return mFile->ReadAt(offset, out, size);
    }

private:
    std::shared_ptr<platform::DatabaseReadFile> mFile;
    std::string mHead;
};

ColumnDef ToColumn(const dec::ColumnDef& c) {
    ColumnDef out;
    out.Name = c.Name;
    out.Type = c.Type;
    out.Size = c.Size;
    out.Fixed = c.Fixed;
    out.AutoNumber = c.LongAuto || c.GuidAuto;
    out.Precision = c.Precision;
    out.Scale = c.Scale;
    return out;
}

class DecoderTable final : public IJetTable {
public:
    DecoderTable(const dec::JetFile& file, dec::TableDef table)
        : mFile(file), mTable(std::move(table)), mCursor(mFile, mTable, mTable.Page == kCatalogPage) {
        mDef.Name = mTable.Name;
        mDef.Rows = mTable.NumRows;
        for (const auto& c : mTable.Columns) mDef.Columns.push_back(ToColumn(c));
        mRaw.assign(mDef.Columns.size(), RawField{});
    }

    const TableDef& Definition() const override { return mDef; }
    RowPlace Place() const override { return {true, mCursor.CurrentPage(), mCursor.CurrentRow()}; }

    bool NextRow() override {
        if (mDone) return false;
        bool got = false;
        try {
            got = Decoding([&] { return mCursor.Next(mFields); });
        } catch (...) {
            Forget();
            throw;
        }
        if (!got) {
            mDone = true;
            Forget();
        }
        return got;
    }

    // The field as the session sees it, made from the decoder's when it is asked for: a walk
    // that reads a few columns of a wide table converts only those.
    const RawField& Field(std::size_t column) const override {
        RawField& r = mRaw.at(column);
        if (column >= mFields.size()) return r;  // no current row: Null
        const dec::Field& f = mFields[column];
        if (mDef.Columns[column].Type == jettype::kBool) {
            // The decoder gives a Yes/No value as its null mask bit: not Null is Yes.
            static constexpr char kNo = 0, kYes = 1;
            r.Null = false;
            r.Bytes = std::string_view(f.Null ? &kNo : &kYes, 1);
        } else {
            r.Null = f.Null;
            r.Bytes = f.Null ? std::string_view() : f.Bytes;
        }
        return r;
    }

    std::string ReadLongValue(std::size_t column, std::uint32_t maxBytes) override {
        const RawField& f = Field(column);
        return Decoding([&] { return dec::ReadLongValue(mFile, f.Bytes, maxBytes, ColumnLabel(column)); });
    }

    std::string_view LongValueData(std::size_t column, std::uint32_t maxBytes, std::string& scratch) override {
        const RawField& f = Field(column);
        return Decoding([&] {
            return dec::LongValueBytes(mFile, f.Bytes, maxBytes, ColumnLabel(column), scratch, mLongValuePage);
        });
    }

    std::string NumericText(std::size_t column) override {
        const RawField& f = Field(column);
        return Decoding([&] { return NumericToString(f.Bytes, mDef.Columns.at(column).Scale); });
    }

private:
    // No current row: every field Null.
    void Forget() {
        mFields.clear();
        mRaw.assign(mDef.Columns.size(), RawField{});
    }

    // "table: column name", for the messages of a long value that cannot be read: made once per
    // column, not per value read.
    const std::string& ColumnLabel(std::size_t column) {
        if (mLabels.empty()) mLabels.resize(mDef.Columns.size());
        std::string& label = mLabels.at(column);
        if (label.empty()) label = mTable.Name + ": column " + mDef.Columns.at(column).Name;
        return label;
    }

    const dec::JetFile& mFile;
    const dec::TableDef mTable;  // before the cursor, which refers to it
    dec::RowCursor mCursor;
    TableDef mDef;
    bool mDone = false;
    std::vector<dec::Field> mFields;  // of the current row; their bytes lie in mFile
    mutable std::vector<RawField> mRaw;
    std::vector<std::string> mLabels;
    dec::PageBytes mLongValuePage;  // holds the page of the last long value given as a view
};

class DecoderBackend final : public IJetBackend {
public:
    std::optional<FileFormat> OpenFile(const std::string& path, std::string_view password) override {
        return Opened([&] {
            auto file = platform::DatabaseReadFile::Open(path);
            if (!file) throw DamagedFile("the file cannot be read");
            return dec::JetFile(std::make_unique<FileSource>(std::move(file)), password);
        });
    }

    std::optional<FileFormat> OpenReadFile(std::shared_ptr<platform::DatabaseReadFile> file, std::string head,
                                           const std::string&, std::string_view password) override {
        return Opened([&] {
            if (!file) throw DamagedFile("the file cannot be read");
            return dec::JetFile(std::make_unique<FileSource>(std::move(file), std::move(head)), password);
        });
    }

    std::optional<FileFormat> OpenBuffer(std::string_view bytes, std::string_view password) override {
        return Opened([&] { return dec::JetFile(std::string(bytes), password); });
    }

    std::unique_ptr<IJetTable> OpenTable(const std::string& name, std::uint32_t page) override {
        if (!mFile) throw DamagedFile("no file open");
        return Decoding([&]() -> std::unique_ptr<IJetTable> {
            return std::make_unique<DecoderTable>(*mFile, dec::ReadTableDef(*mFile, name, page));
        });
    }

    std::optional<std::string> PageBytes(std::uint32_t page) override {
        if (!mFile || page >= mFile->PageCount()) return std::nullopt;
        return *mFile->Page(page, "index");
    }

private:
    template <typename Open>
    std::optional<FileFormat> Opened(Open&& open) {
        try {
            mFile = std::make_unique<dec::JetFile>(open());
        } catch (const dec::DecodeError& e) {
            switch (e.Kind()) {
            case dec::DecodeErrorKind::NotJet: return std::nullopt;
            case dec::DecodeErrorKind::Encrypted:
            case dec::DecodeErrorKind::Password: {
                // The file cannot be read: what the session needs to say why.
                FileFormat f;
                f.Version = JetVersion::Ace14;
                f.PageSize = 4096;
                f.Encrypted = e.Kind() == dec::DecodeErrorKind::Encrypted;
                f.Encryption = f.Encrypted ? e.what() : "";
                f.PasswordRejected = !f.Encrypted;
                return f;
            }
            case dec::DecodeErrorKind::Damaged:
            case dec::DecodeErrorKind::TooLarge: throw DamagedFile(e.what());
            }
            throw DamagedFile(e.what());
        }
        FileFormat f;
        f.Version = static_cast<JetVersion>(mFile->Format());
        f.PageSize = static_cast<std::uint32_t>(mFile->PageSize());
        f.PageCount = mFile->PageCount();
        return f;
    }

    std::unique_ptr<dec::JetFile> mFile;
};

}  // namespace

std::unique_ptr<IJetBackend> MakeDecoderBackend() { return std::make_unique<DecoderBackend>(); }

}  // namespace morvane::jetreader
