#pragma once
// The messages of the reader protocol (JetProtocol.h), each encoded and decoded here, so that
// the reader process and the schema source cannot drift apart. Payloads only: framing is the
// transport's (FrameReader, FrameHeader).
//
// A request decodes into one of the Request alternatives; an answer payload is first opened
// as an envelope (kOk with its body, or kFailed with its kind and text), then its body decodes
// into the answer of the request it belongs to. A decode that meets anything but exactly one
// well-formed message (a count beyond what the payload can hold, a cut-short field, trailing
// bytes) reports damage.

#include <cstdint>
#include <optional>
#include <string>
#include <memory>
#include <string_view>
#include <variant>
#include <vector>

#include "jet/reading/JetWireFields.h"
#include "text/Secret.h"

namespace morvane::platform {
class DatabaseReadFile;
}

namespace morvane::jetwire {

// Requests.
struct OpenRequest {
    std::string Path;
    // The database password (UTF-8); empty: none given. Sent after the path; the payload that
    // carries it is wiped once sent (and, on the reader's side, once handled).
    Secret Password;
    // The file at Path as the caller has it open already, read through by a reading in the same
    // process instead of opening Path again; never sent (a reader in another process opens Path).
    std::shared_ptr<platform::DatabaseReadFile> File;
    friend bool operator==(const OpenRequest&, const OpenRequest&) = default;
};
struct CatalogRequest {
    friend bool operator==(const CatalogRequest&, const CatalogRequest&) = default;
};
struct TableRequest {
    std::string Name;
    friend bool operator==(const TableRequest&, const TableRequest&) = default;
};
struct RecordsRequest {
    std::string Name;
    // The columns whose values every batch of the cursor carries: one byte per column of the
    // table, 1 to send it, 0 to leave it out; empty sends every column. A batch's values are
    // then those of the chosen columns, in column order.
    std::string Columns;
    friend bool operator==(const RecordsRequest&, const RecordsRequest&) = default;
};
struct NextRequest {
    std::uint32_t Cursor = 0;
    std::uint32_t MaxRows = 0;
    friend bool operator==(const NextRequest&, const NextRequest&) = default;
};
struct CloseRequest {
    std::uint32_t Cursor = 0;
    friend bool operator==(const CloseRequest&, const CloseRequest&) = default;
};
struct QueryRequest {
    std::int32_t Id = 0;
    friend bool operator==(const QueryRequest&, const QueryRequest&) = default;
};
struct ByeRequest {
    friend bool operator==(const ByeRequest&, const ByeRequest&) = default;
};

using Request = std::variant<OpenRequest, CatalogRequest, TableRequest, RecordsRequest, NextRequest, CloseRequest,
                             QueryRequest, ByeRequest>;

[[nodiscard]] std::string EncodeRequest(const Request& request);
// Nothing for an unknown code or fields cut short (bytes after the fields are not looked at).
[[nodiscard]] std::optional<Request> DecodeRequest(std::string_view payload);

// Answers (the body after kOk).
struct OpenAnswer {
    std::uint8_t Version = 0;
};  // the header's version field
struct CatalogAnswer {
    std::vector<CatalogEntry> Entries;
    friend bool operator==(const CatalogAnswer&, const CatalogAnswer&) = default;
};
struct TableAnswer {
    std::uint32_t Rows = 0;
    std::vector<WireBlock> Blocks;
    std::vector<Column> Columns;
    friend bool operator==(const TableAnswer&, const TableAnswer&) = default;
};
struct RecordsAnswer {
    std::uint32_t Cursor = 0;
};
// A batch of records: the values row after row, already encoded (Writer::Value).
struct NextAnswer {
    bool Done = false;
    std::uint32_t Rows = 0;
    std::uint32_t Columns = 0;
    std::string Values;
    friend bool operator==(const NextAnswer&, const NextAnswer&) = default;
};
struct QueryAnswer {
    std::vector<QueryRow> Rows;
    std::vector<WireProperty> Own;  // the query's own stored properties
    friend bool operator==(const QueryAnswer&, const QueryAnswer&) = default;
};
struct EmptyAnswer {};  // kClose, kBye

[[nodiscard]] std::string EncodeAnswer(const OpenAnswer& a);
[[nodiscard]] std::string EncodeAnswer(const CatalogAnswer& a);
[[nodiscard]] std::string EncodeAnswer(const TableAnswer& a);
[[nodiscard]] std::string EncodeAnswer(const RecordsAnswer& a);
[[nodiscard]] std::string EncodeAnswer(const NextAnswer& a);
[[nodiscard]] std::string EncodeAnswer(const QueryAnswer& a);
[[nodiscard]] std::string EncodeAnswer(const EmptyAnswer& a);
[[nodiscard]] std::string EncodeFailure(FailureKind kind, std::string_view message);

// An answer payload opened.
struct Envelope {
    enum Status { kEmpty, kOk, kFailed, kUnknown } Status = kEmpty;
    std::string_view Body;  // kOk: what follows the kOk byte
    FailureKind Kind{};     // kFailed
    std::string Message;    // kFailed
};
[[nodiscard]] Envelope OpenEnvelope(std::string_view payload);

// Body decoders: false when the body is not exactly one such answer.
[[nodiscard]] bool DecodeAnswer(std::string_view body, OpenAnswer& out);
[[nodiscard]] bool DecodeAnswer(std::string_view body, CatalogAnswer& out);
[[nodiscard]] bool DecodeAnswer(std::string_view body, TableAnswer& out);
[[nodiscard]] bool DecodeAnswer(std::string_view body, RecordsAnswer& out);
[[nodiscard]] bool DecodeAnswer(std::string_view body, QueryAnswer& out);
[[nodiscard]] bool DecodeAnswer(std::string_view body, EmptyAnswer& out);

// A batch is read where it lies: its head first, then Rows x Columns values from the same
// reader (Reader::ValueView), and the reader must then be at its end.
struct NextHead {
    bool Done = false;
    std::uint32_t Rows = 0;
    std::uint32_t Columns = 0;
};
// False when the head is cut short or claims more values than the payload can hold.
[[nodiscard]] bool DecodeNextHead(Reader& r, NextHead& out);
// The whole batch, values kept encoded (checked to be exactly Rows x Columns of them).
[[nodiscard]] bool DecodeAnswer(std::string_view body, NextAnswer& out);

}  // namespace morvane::jetwire
