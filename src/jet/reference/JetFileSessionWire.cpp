// The session over the wire, for the reference reader program and the tests that speak to a
// session the way that program does: each request decoded, answered by the typed method, and
// the answer or its failure encoded.
#include <new>
#include <variant>

#include "jet/reading/JetMessages.h"
#include "jet/reading/JetFileSession.h"
#include "text/Text.h"

namespace morvane::jetreader {

using namespace morvane::jetwire;

namespace {

// The visitor Handle applies to a decoded request: std::visit picks the overload by the request's
// type and needs one for every alternative, so a new kind of request does not compile without a
// handler. It holds the session by reference and lives for one call.
struct WireHandlers {
    JetFileSession& S;

    std::string operator()(const OpenRequest& q) { return EncodeAnswer(S.Open(q)); }
    std::string operator()(const CatalogRequest&) { return EncodeAnswer(S.Catalog()); }
    std::string operator()(const TableRequest& q) { return EncodeAnswer(S.Table(q)); }
    std::string operator()(const RecordsRequest& q) { return EncodeAnswer(S.Records(q)); }
    std::string operator()(const NextRequest& q) {
        RecordBatch batch;
        S.Next(q, batch);
        Writer values;
        // Widened before multiplying, so that the product is worked out in size_t; 2 rows of 3
        // columns give 6 values.
        const std::size_t n = static_cast<std::size_t>(batch.Rows) * batch.Columns;
        for (std::size_t i = 0; i < n; ++i) {
            const BatchValue& v = batch.Values[i];
            // A batch holds text in Units and it goes out as UTF-8; a value of any other tag
            // passes its Bytes on as they are.
            values.Value(WireValue{v.Tag, v.Int, v.Real, v.Tag == kText ? TextToUtf8(v.Units) : v.Bytes});
        }
        return EncodeAnswer(NextAnswer{batch.Done, batch.Rows, batch.Columns, values.Take()});
    }
    // Close hands back nothing to encode, so an empty answer tells the other side it succeeded.
    std::string operator()(const CloseRequest& q) {
        S.Close(q);
        return EncodeAnswer(EmptyAnswer{});
    }
    std::string operator()(const QueryRequest& q) { return EncodeAnswer(S.Query(q)); }
    std::string operator()(const ByeRequest&) {
        S.End();
        return EncodeAnswer(EmptyAnswer{});
    }
};

}  // namespace

std::string JetFileSession::Handle(std::string_view payload) {
    try {
        // A payload that does not decode falls through to the Protocol failure at the end. A
        // ReadFailure thrown while handling becomes an encoded answer with its own kind and
        // message.
        if (const auto request = DecodeRequest(payload)) return std::visit(WireHandlers{*this}, *request);
    } catch (const ReadFailure& f) {
        return EncodeFailure(f.Kind, f.Message);
    } catch (const std::bad_alloc&) {
        return EncodeFailure(FailureKind::OutOfMemory, "out of memory");
    }
    return EncodeFailure(FailureKind::Protocol, "request not understood");
}

// Takes its arguments directly, with no request to decode; the answer or the ReadFailure is
// encoded as in Handle.
std::string JetFileSession::OpenBuffer(std::string_view bytes, std::string_view password) {
    try {
        return EncodeAnswer(OpenBytes(bytes, password));
    } catch (const ReadFailure& f) {
        return EncodeFailure(f.Kind, f.Message);
    }
}

}  // namespace morvane::jetreader
