#pragma once
// What the schema source asks of an open Jet file, as plain data: the file's version, the
// catalog, a table's columns and stored properties, cursors over its records, a query's rows.
//
// The programs read through our own decoder in their own process (jetreader::JetFileSession
// implements this interface). The tests also read through a reference reader, a program of
// their own spoken to over pipes (JetReaderClient.h), so that a reader that crashes on a
// damaged file fails one comparison, not the test.
//
// Failures: every operation throws ReadFailure, whose kind says what the engine reports
// (JetConnection.cpp maps each kind to its VbError). Nothing else is thrown.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jet/reading/JetMessages.h"
#include "jet/reading/JetProtocol.h"

namespace morvane::jetwire {

// One failure of a reading: its kind and a text naming the object ("no table tblX", "columns
// of tblOrders unreadable"). NotStarted: no reader could be started to read the file, and
// Message says why (the file itself was not looked at).
struct ReadFailure {
    FailureKind Kind = FailureKind::Damaged;
    std::string Message;
    bool NotStarted = false;
};

// One value of a batch of records: a WireValue, but a text (kText) as UTF-16 units, the form
// the engine keeps it in, so that no text goes through UTF-8 on its way from the row.
struct BatchValue {
    ValueTag Tag = kNull;
    std::int64_t Int = 0;  // kInt, kCurrency (ten-thousandths), kBool (0/1)
    double Real = 0.0;     // kDouble, kDate
    std::string Bytes;     // kBinary
    std::u16string Units;  // kText
};

// A batch of records: Rows x Columns values, row after row. The values of the slots are
// overwritten in place, so that a text keeps its room from one batch to the next.
struct RecordBatch {
    bool Done = false;
    std::uint32_t Rows = 0;
    std::uint32_t Columns = 0;
    std::vector<BatchValue> Values;  // at least Rows x Columns; those past it are spare room
};

class IJetReading {
public:
    virtual ~IJetReading() = default;
    IJetReading() = default;
    IJetReading(const IJetReading&) = delete;
    IJetReading& operator=(const IJetReading&) = delete;

    // Opens the file at its absolute path (UTF-8) with the database password of the request
    // (empty: none); the header's version.
    virtual OpenAnswer Open(const OpenRequest& request) = 0;
    virtual CatalogAnswer Catalog() = 0;
    virtual TableAnswer Table(const TableRequest& request) = 0;
    virtual RecordsAnswer Records(const RecordsRequest& request) = 0;
    // The cursor's next batch of at most MaxRows records into out.
    virtual void Next(const NextRequest& request, RecordBatch& out) = 0;
    virtual void Close(const CloseRequest& request) = 0;
    virtual QueryAnswer Query(const QueryRequest& request) = 0;
    // Ends the reading; nothing may be asked after it. Throws nothing.
    virtual void End() noexcept = 0;
};

}  // namespace morvane::jetwire
