/*
 * Turns the requests and answers exchanged with the reader into byte strings and back. A request
 * starts with a byte for its kind, an answer with kOk or kFailed; OpenEnvelope takes that first
 * byte off, and the DecodeAnswer overloads see only what follows it. The bytes carry no field
 * names, so every encoder and its decoder must keep the same fields in the same order. The
 * decoders read on without testing each field and ask once, at the end, whether a read failed.
 */
#include "jet/reading/JetMessages.h"

namespace morvane::jetwire {

namespace {

// The smallest encodings, for the plausibility of counts.
constexpr std::size_t kMinCatalogEntry = 4 * 4 + 2;
constexpr std::size_t kMinBlock = 8;
// An empty name's length (4), the type (1), the size (4), two flag bytes, then precision and scale
// (4 each): 19 bytes.
constexpr std::size_t kMinColumn = 4 + 1 + 4 + 1 + 1 + 4 + 4;
constexpr std::size_t kMinQueryRow = 4 * 6;

// Bytes left over after the last field are as much an error as bytes missing.
bool Whole(const Reader& r) { return !r.Failed() && r.AtEnd(); }

// A count, then that many items; the count must be plausible for the payload.
template <class T, class ReadOne>
void ReadList(Reader& r, std::size_t minBytes, std::vector<T>& out, ReadOne readOne) {
    out.clear();
    const std::uint32_t n = r.Count(minBytes);
    // A failed read ends the loop after its item was added, so the list may end in a half-read
    // item; callers must go by the result of Whole.
    for (std::uint32_t i = 0; i < n && !r.Failed(); ++i) out.push_back(readOne(r));
}

// The items of the answers, each written and read side by side.
void Write(Writer& w, const CatalogEntry& e) {
    w.Str(e.Name)
        .I32(e.Id)
        .I32(e.Type)
        .I32(e.Flags)
        .Value(e.DateCreate)
        .Value(e.DateUpdate)
        .Str(e.Connect)
        .Str(e.Database)
        .Str(e.ForeignName)
        .I32(e.NameOrder);
}
CatalogEntry ReadEntry(Reader& r) {
    CatalogEntry e;
    // One read to a statement keeps the reads in wire order; as arguments of one function call
    // their order would be unspecified.
    e.Name = r.Str();
    e.Id = r.I32();
    e.Type = r.I32();
    e.Flags = r.I32();
    e.DateCreate = r.Value();
    e.DateUpdate = r.Value();
    e.Connect = r.Str();
    e.Database = r.Str();
    e.ForeignName = r.Str();
    e.NameOrder = r.I32();
    return e;
}

void Write(Writer& w, const Column& c) {
    w.Str(c.Name).U8(c.Type).I32(c.Size).U8(c.Fixed).U8(c.AutoNumber).I32(c.Precision).I32(c.Scale);
}
Column ReadColumn(Reader& r) {
    Column c;
    c.Name = r.Str();
    c.Type = r.U8();
    c.Size = r.I32();
    c.Fixed = r.U8();
    c.AutoNumber = r.U8();
    c.Precision = r.I32();
    c.Scale = r.I32();
    return c;
}

void Write(Writer& w, const QueryRow& q) {
    w.I32(q.Attribute).I32(q.Flag).Str(q.Expression).Str(q.Name1).Str(q.Name2).Str(q.Order);
}
QueryRow ReadQueryRow(Reader& r) {
    QueryRow q;
    q.Attribute = r.I32();
    q.Flag = r.I32();
    q.Expression = r.Str();
    q.Name1 = r.Str();
    q.Name2 = r.Str();
    q.Order = r.Str();
    return q;
}

// The layout ReadList expects. Write is chosen by the item's type, so a new kind of item needs its
// overload declared above this template.
template <class T>
void WriteList(Writer& w, const std::vector<T>& items) {
    w.U32(static_cast<std::uint32_t>(items.size()));
    for (const auto& item : items) Write(w, item);
}

// Visitor over the alternatives of Request. There is no catch-all overload, so a new request type
// does not compile until it is given its encoding here.
struct RequestEncoder {
    Writer& W;
    void operator()(const OpenRequest& q) { W.U8(kOpen).Str(q.Path).Str(q.Password.Utf8()); }
    void operator()(const CatalogRequest&) { W.U8(kCatalog); }
    void operator()(const TableRequest& q) { W.U8(kTable).Str(q.Name); }
    void operator()(const RecordsRequest& q) { W.U8(kRecords).Str(q.Name).Str(q.Columns); }
    void operator()(const NextRequest& q) { W.U8(kNext).U32(q.Cursor).U32(q.MaxRows); }
    void operator()(const CloseRequest& q) { W.U8(kClose).U32(q.Cursor); }
    void operator()(const QueryRequest& q) { W.U8(kQuery).I32(q.Id); }
    void operator()(const ByeRequest&) { W.U8(kBye); }
};

}  // namespace

std::string EncodeRequest(const Request& request) {
    Writer w;
    std::visit(RequestEncoder{w}, request);
    return w.Take();
}

// Gives nullopt for an unknown kind and for a known one cut short. Bytes after the last field do
// not matter here, unlike in the answers that end with Whole.
std::optional<Request> DecodeRequest(std::string_view payload) {
    Reader r(payload);
    std::optional<Request> out;
    switch (r.U8()) {
    case kOpen: {
        OpenRequest q;
        q.Path = r.Str();
        // Read as a view, so that the password goes into its Secret without a std::string of its
        // own in between.
        q.Password = Secret::FromUtf8(r.StrView());
        out = std::move(q);
        break;
    }
    case kCatalog: out = CatalogRequest{}; break;
    case kTable: out = TableRequest{r.Str()}; break;
    case kRecords: {
        RecordsRequest q;
        q.Name = r.Str();
        q.Columns = r.Str();
        out = std::move(q);
        break;
    }
    case kNext: {
        NextRequest q;
        q.Cursor = r.U32();
        q.MaxRows = r.U32();
        out = q;
        break;
    }
    case kClose: out = CloseRequest{r.U32()}; break;
    case kQuery: out = QueryRequest{r.I32()}; break;
    case kBye: out = ByeRequest{}; break;
    default: return std::nullopt;
    }
    if (r.Failed()) return std::nullopt;
    return out;
}

std::string EncodeAnswer(const OpenAnswer& a) {
    Writer w;
    w.U8(kOk).U8(a.Version);
    return w.Take();
}

std::string EncodeAnswer(const CatalogAnswer& a) {
    Writer w;
    w.U8(kOk);
    WriteList(w, a.Entries);
    return w.Take();
}

std::string EncodeAnswer(const TableAnswer& a) {
    Writer w;
    // The blocks are written by hand in the layout of WriteList, count first, as a block has no
    // Write of its own.
    w.U8(kOk).U32(a.Rows).U32(static_cast<std::uint32_t>(a.Blocks.size()));
    for (const auto& b : a.Blocks) w.Str(b.Name).Props(b.Properties);
    WriteList(w, a.Columns);
    return w.Take();
}

std::string EncodeAnswer(const RecordsAnswer& a) {
    Writer w;
    w.U8(kOk).U32(a.Cursor);
    return w.Take();
}

std::string EncodeAnswer(const NextAnswer& a) {
    Writer w;
    w.U8(kOk).U8(a.Done ? 1 : 0).U32(a.Rows).U32(a.Columns);
    // Values already holds encoded values, so they are appended as they are, with no length before
    // them; the receiver expects Rows * Columns of them, 12 for 3 rows of 4 columns.
    std::string out = w.Take();
    out.reserve(out.size() + a.Values.size());
    out.append(a.Values);
    return out;
}

std::string EncodeAnswer(const QueryAnswer& a) {
    Writer w;
    w.U8(kOk);
    WriteList(w, a.Rows);
    w.Props(a.Own);
    return w.Take();
}

// The status byte is needed even with nothing to say: OpenEnvelope sets no status for an empty
// payload.
std::string EncodeAnswer(const EmptyAnswer&) { return std::string(1, static_cast<char>(kOk)); }

std::string EncodeFailure(FailureKind kind, std::string_view message) {
    Writer w;
    w.U8(kFailed).U8(static_cast<std::uint8_t>(kind)).Str(message);
    return w.Take();
}

// Body is a view into payload, which must outlive the envelope's use; Message is a copy.
Envelope OpenEnvelope(std::string_view payload) {
    Envelope e;
    if (payload.empty()) return e;
    const auto code = static_cast<std::uint8_t>(payload[0]);
    if (code == kOk) {
        e.Status = Envelope::kOk;
        e.Body = payload.substr(1);
    } else if (code == kFailed) {
        // A failure cut short still is a failure, with what could be read of it.
        Reader r(payload.substr(1));
        e.Status = Envelope::kFailed;
        e.Kind = static_cast<FailureKind>(r.U8());
        e.Message = r.Str();
    } else {
        e.Status = Envelope::kUnknown;
    }
    return e;
}

bool DecodeAnswer(std::string_view body, OpenAnswer& out) {
    Reader r(body);
    out.Version = r.U8();
    return !r.Failed();  // later fields, should a reader send them, are not looked at
}

bool DecodeAnswer(std::string_view body, CatalogAnswer& out) {
    Reader r(body);
    ReadList(r, kMinCatalogEntry, out.Entries, ReadEntry);
    return Whole(r);
}

bool DecodeAnswer(std::string_view body, TableAnswer& out) {
    Reader r(body);
    out.Rows = r.U32();
    // All blocks are made before the first is read, which is why the count must be held against
    // the payload here. The loop runs on after a failed read, and Whole reports it.
    out.Blocks.assign(r.Count(kMinBlock), WireBlock{});
    for (auto& b : out.Blocks) {
        b.Name = r.Str();
        b.Properties = r.Props();
    }
    ReadList(r, kMinColumn, out.Columns, ReadColumn);
    return Whole(r);
}

bool DecodeAnswer(std::string_view body, RecordsAnswer& out) {
    Reader r(body);
    out.Cursor = r.U32();
    return Whole(r);
}

bool DecodeAnswer(std::string_view body, QueryAnswer& out) {
    Reader r(body);
    ReadList(r, kMinQueryRow, out.Rows, ReadQueryRow);
    out.Own = r.Props();
    return Whole(r);
}

bool DecodeAnswer(std::string_view body, EmptyAnswer&) {
    (void)body;  // a reader may say more after kOk; nothing of it is needed
    return true;
}

// Leaves r at the first value. The limit on Rows divides instead of multiplying, so it cannot
// overflow: with 100 bytes left and 7 columns, 100 / 7 = 14 rows pass and 15 do not. Without
// columns there are no values, and any number of rows passes.
bool DecodeNextHead(Reader& r, NextHead& out) {
    out.Done = r.U8() != 0;
    out.Rows = r.U32();
    out.Columns = r.U32();
    // Every value takes at least its tag byte.
    return !r.Failed() && (out.Columns == 0 || out.Rows <= r.Remaining() / out.Columns);
}

bool DecodeAnswer(std::string_view body, NextAnswer& out) {
    Reader r(body);
    NextHead head;
    if (!DecodeNextHead(r, head)) return false;
    // Where the values begin: the bytes of the body that the head has used up.
    const std::size_t start = body.size() - r.Remaining();
    // Steps over each value only to prove that exactly Rows * Columns of them are there. The
    // product is taken in 64 bits, since two 32-bit factors can exceed 32.
    for (std::uint64_t i = 0, n = std::uint64_t{head.Rows} * head.Columns; i < n && !r.Failed(); ++i)
        (void)r.ValueView();
    if (!Whole(r)) return false;
    // Set only now, so a body that does not decode leaves out as it was.
    out.Done = head.Done;
    out.Rows = head.Rows;
    out.Columns = head.Columns;
    out.Values.assign(body.substr(start));
    return true;
}

}  // namespace morvane::jetwire
