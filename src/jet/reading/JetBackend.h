#pragma once
// What the reader session needs of a Jet file: its format, table definitions with their
// columns, and a walk over a table's rows with the raw bytes of each field. The session turns
// those bytes into values itself (FieldDecoder.h), so every backend yields the same answers.
//
// The interface holds no library types; an implementation may use any means to read the file
// (LibmdbBackend.h reads it through libmdb). Everything here runs inside the reader process.
//
// Failures: every operation that meets structures that do not hold together throws
// DamagedFile, whose message names the object ("columns of tblOrders unreadable"). The
// session answers it as FailureKind::Damaged. std::bad_alloc passes through unchanged.
// Nothing else is thrown.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "jet/format/DatabaseHeader.h"
#include "jet/format/JetCatalog.h"
#include "jet/format/JetColumnTypes.h"
#include "jet/format/JetLongValue.h"
#include "jet/format/JetTableLayout.h"
#include "platform/DatabaseBytes.h"

namespace morvane::jetreader {

// A structure of the file that does not hold together.
struct DamagedFile : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The format's names the reading uses (jet/format/): the version code of the database header,
// column types, the catalog's object types and places, Jet's limits.
using jetformat::JetVersion;
namespace jettype = jetformat::jettype;
namespace objtype = jetformat::objtype;
using jetformat::kCatalogPage;
using jetformat::kMaxColumns;
using jetformat::kPageOfId;

struct FileFormat {
    JetVersion Version = JetVersion::Jet4;
    std::uint32_t PageSize = 0;   // 2048 for Jet 3, 4096 otherwise
    std::uint32_t PageCount = 0;  // whole pages in the file
    // The file is encrypted in a way the backend cannot read; Encryption says which.
    bool Encrypted = false;
    std::string Encryption;
    // The password given does not open the file, or none was given for a file that needs one.
    bool PasswordRejected = false;
};

// One column as the table definition holds it.
struct ColumnDef {
    std::string Name;            // UTF-8
    std::uint8_t Type = 0;       // Jet column type (jetformat::jettype, JetColumnTypes.h)
    std::int32_t Size = 0;       // bytes as stored (text: bytes, not characters)
    bool Fixed = false;          // lies in the fixed part of a row
    bool AutoNumber = false;     // long or GUID auto-number
    std::int32_t Precision = 0;  // numeric (decimal) columns
    std::int32_t Scale = 0;
};

struct TableDef {
    std::string Name;                // as asked for
    std::uint32_t Rows = 0;          // the row count the definition states
    std::vector<ColumnDef> Columns;  // in column order (at most 255)
};

// One field of the current row.
struct RawField {
    // The field is Null, or the row was written without its column. A Yes/No column (type 1)
    // is never Null in a row that has it: its value is one byte, 0 or 1 (Jet keeps it in the
    // row's null mask).
    bool Null = true;
    // The field's bytes as stored in the row (a long value: its 12-byte header with the
    // inline data or the pointer to it). Valid until the next NextRow or OpenTable on any
    // table of the same backend; reading a long value or a numeric of the row leaves them
    // valid.
    std::string_view Bytes;
};

// One open table definition. Destroying it releases everything the backend holds for it; it
// must not outlive its backend. Several tables of one file may be open and walked at once.
// Column indexes passed in are below Definition().Columns.size().
class IJetTable {
public:
    virtual ~IJetTable() = default;
    IJetTable() = default;
    IJetTable(const IJetTable&) = delete;
    IJetTable& operator=(const IJetTable&) = delete;

    [[nodiscard]] virtual const TableDef& Definition() const = 0;
    // Where the current row lies, for messages; Known false when the backend cannot tell.
    struct RowPlace {
        bool Known = false;
        std::uint32_t Page = 0;
        unsigned Row = 0;
    };
    [[nodiscard]] virtual RowPlace Place() const { return {}; }

    // Finds and reads the next row of the walk (the first row after opening). True with the
    // row current; false at the end of the table (and on every later call). Throws
    // DamagedFile when the row or its page does not hold together.
    virtual bool NextRow() = 0;
    // A field of the current row, by column index of Definition(). A column the row was
    // written without is Null. Throws DamagedFile when this field does not lie inside the
    // row's page (the other fields stay readable).
    [[nodiscard]] virtual const RawField& Field(std::size_t column) const = 0;

    // The data of the current row's long value (memo or OLE) in the given column, whose
    // field is Field(column): at most maxBytes bytes (the length the value's header
    // declares); fewer when the chain of its pages ends early. Throws DamagedFile for a
    // header cut short or a chunk longer than a page.
    [[nodiscard]] virtual std::string ReadLongValue(std::size_t column, std::uint32_t maxBytes) = 0;
    // The same as a view, where the backend can without a copy: valid until the next NextRow
    // or LongValueData of this table. scratch is room the value may be gathered into.
    [[nodiscard]] virtual std::string_view LongValueData(std::size_t column, std::uint32_t maxBytes,
                                                         std::string& scratch) {
        scratch = ReadLongValue(column, maxBytes);
        return scratch;
    }
    // The current row's numeric (decimal) field in the given column as text, with the
    // column's precision and scale ("-12.50"). Throws DamagedFile when the field does not
    // lie where the row says it does.
    [[nodiscard]] virtual std::string NumericText(std::size_t column) = 0;
};

// One open file.
class IJetBackend {
public:
    virtual ~IJetBackend() = default;
    IJetBackend() = default;
    IJetBackend(const IJetBackend&) = delete;
    IJetBackend& operator=(const IJetBackend&) = delete;

    // Opens the file at path, or a file held in memory (the backend keeps its own copy), with
    // the database password (UTF-8; empty: none given), which the backend does not keep.
    // Nothing when the bytes are not a Jet or ACE database file; a format with Encrypted or
    // PasswordRejected when the file cannot be read (nothing else of it is then read). At most
    // one file per backend: a second open is a programming error (the session never makes one).
    [[nodiscard]] virtual std::optional<FileFormat> OpenFile(const std::string& path, std::string_view password) = 0;
    // The same for the file at path that the caller has open already and whose first bytes
    // (head, from offset 0) it has read, so that a backend reading through it opens and reads
    // nothing twice. By default the backend opens path itself.
    [[nodiscard]] virtual std::optional<FileFormat> OpenReadFile(std::shared_ptr<platform::DatabaseReadFile> file,
                                                                 std::string head, const std::string& path,
                                                                 std::string_view password) {
        (void)file;
        (void)head;
        return OpenFile(path, password);
    }
    [[nodiscard]] virtual std::optional<FileFormat> OpenBuffer(std::string_view bytes, std::string_view password) = 0;

    // Reads the table definition on the given page (MSysObjects lies on page 2; any other
    // table on the page its catalog Id names, Id & 0x00FFFFFF). name only names the table in
    // failures and in Definition(). Throws DamagedFile when the definition, its columns or
    // its usage map cannot be read. The table's walk starts before its first row.
    [[nodiscard]] virtual std::unique_ptr<IJetTable> OpenTable(const std::string& name, std::uint32_t page) = 0;

    // A page's bytes as stored (unscrambled), for the index pages; nothing past the end of the
    // file, when it cannot be read, or when the backend cannot tell.
    [[nodiscard]] virtual std::optional<std::string> PageBytes(std::uint32_t /*page*/) { return std::nullopt; }
};

// The backend the reader uses.
[[nodiscard]] std::unique_ptr<IJetBackend> MakeDefaultBackend();

}  // namespace morvane::jetreader
