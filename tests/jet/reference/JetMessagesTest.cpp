// The reader protocol's messages without processes: every request and every answer survives
// its round trip field by field, every cut-short or overlong body is damage, and the frame
// reader takes exactly one frame from a stream however the stream is cut.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "jet/reading/JetMessages.h"

namespace morvane::jetwire {
namespace {

WireValue Val(ValueTag tag, std::int64_t i = 0, double r = 0.0, std::string b = {}) {
    return WireValue{tag, i, r, std::move(b)};
}

// One value of every tag, with edge values of each.
std::vector<WireValue> EveryValue() {
    return {Val(kNull),
            Val(kText, 0, 0,
                "Gr\xc3\xbc\xc3\x9f"
                "e"),
            Val(kText),
            Val(kInt, INT64_MIN),
            Val(kInt, -1),
            Val(kDouble, 0, -0.5),
            Val(kCurrency, 0x7FFFFFFFFFFFFFFF),
            Val(kDate, 0, 45000.75),
            Val(kBool, 1),
            Val(kBinary, 0, 0, std::string("\0\xff\x01", 3))};
}

std::vector<WireProperty> SomeProperties() {
    std::vector<WireProperty> out;
    std::uint8_t type = 1;
    for (auto& v : EveryValue()) out.push_back(WireProperty{"Prop" + std::to_string(type), type++, v});
    return out;
}

TEST(JetMessages, EveryRequestSurvivesItsRoundTrip) {
    const std::vector<Request> requests = {OpenRequest{"/data/\xc3\xa9t\xc3\xa9/orders.mdb"},
                                           OpenRequest{""},
                                           OpenRequest{"a.mdb", Secret::FromUtf8("pass\xc3\xa9 w;rd")},
                                           OpenRequest{"", Secret::FromUtf8(std::string(255, 'x'))},
                                           CatalogRequest{},
                                           TableRequest{"tblOrders"},
                                           RecordsRequest{"tbl Order Details"},
                                           RecordsRequest{"tblType", std::string("\x01\0\x01", 3)},
                                           NextRequest{0xFFFFFFFFu, 256},
                                           CloseRequest{7},
                                           QueryRequest{-2147483647 - 1},
                                           ByeRequest{}};
    for (const auto& q : requests) {
        const std::string payload = EncodeRequest(q);
        SCOPED_TRACE(q.index());
        const auto back = DecodeRequest(payload);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, q);
        // Cut anywhere inside its fields, a request is not understood.
        for (std::size_t n = 0; n < payload.size(); ++n) EXPECT_FALSE(DecodeRequest(payload.substr(0, n))) << n;
    }
    EXPECT_FALSE(DecodeRequest(""));
    EXPECT_FALSE(DecodeRequest("\x7f"));
    EXPECT_FALSE(DecodeRequest(std::string("T\x05\0\0\0abc", 8)));  // the name is cut short
}

// The password travels after the path as its own field: an open request without it is not
// understood, and one with it keeps its bytes apart from the path's.
TEST(JetMessages, TheOpenRequestCarriesThePasswordAfterThePath) {
    const std::string payload = EncodeRequest(OpenRequest{"db", Secret::FromUtf8("pw")});
    EXPECT_EQ(payload, std::string("O\x02\0\0\0db\x02\0\0\0pw", 13));
    EXPECT_FALSE(DecodeRequest(std::string("O\x02\0\0\0db", 7)));
    const auto none = DecodeRequest(std::string("O\x02\0\0\0db\0\0\0\0", 11));
    ASSERT_TRUE(none);
    EXPECT_TRUE(std::get<OpenRequest>(*none).Password.Empty());
}

// An answer body with what decodes it, for the checks all answers share.
struct BodyCase {
    const char* What;
    std::string Payload;
    std::function<bool(std::string_view)> Decodes;  // decodes and compares with what was encoded
};

template <class Answer>
BodyCase Case(const char* what, const Answer& a) {
    return BodyCase{what, EncodeAnswer(a), [a](std::string_view body) {
                        Answer back;
                        return DecodeAnswer(body, back) && back == a;
                    }};
}

std::vector<BodyCase> AnswersWithBodies() {
    CatalogAnswer catalog;
    catalog.Entries.push_back(CatalogEntry{"tblOrders", 0x0C00001D, 1, static_cast<std::int32_t>(0x80000000u),
                                           Val(kDate, 0, 40000.5), Val(kNull), "", "", ""});
    catalog.Entries.push_back(CatalogEntry{"tblLinked", 42, 6, 0, Val(kNull), Val(kDate, 0, 1.0), ";DATABASE=x.mdb",
                                           "C:\\x.mdb", "tblRemote"});
    TableAnswer table;
    table.Rows = 123456;
    table.Blocks = {WireBlock{"", SomeProperties()}, WireBlock{"lngId", {}}, WireBlock{"strName", SomeProperties()}};
    table.Columns = {Column{"lngId", 4, 4, 1, 1, 0, 0}, Column{"strName", 10, 510, 0, 0, 0, 0},
                     Column{"decPrice", 16, 17, 1, 0, 18, 4}};
    QueryAnswer query;
    query.Rows = {QueryRow{0, 0, "", "", "", ""}, QueryRow{5, 2, "[Start Date]", "", "", ""},
                  QueryRow{6, 0, "tblOrders.lngId", "Id", "", std::string("\x01\0", 2)}};
    query.Own = SomeProperties();
    NextAnswer next;
    Writer values;
    const auto every = EveryValue();  // two rows of five columns
    for (const auto& v : every) values.Value(v);
    next.Done = true;
    next.Rows = 2;
    next.Columns = 5;
    next.Values = values.Payload();
    return {Case("catalog", catalog), Case("empty catalog", CatalogAnswer{}),
            Case("table", table),     Case("linked table", TableAnswer{}),
            Case("query", query),     Case("query without rows", QueryAnswer{}),
            Case("batch", next),      Case("last, empty batch", NextAnswer{true, 0, 3, ""})};
}

TEST(JetMessages, EveryAnswerSurvivesItsRoundTripAndNothingElseDecodes) {
    for (const auto& c : AnswersWithBodies()) {
        SCOPED_TRACE(c.What);
        const Envelope e = OpenEnvelope(c.Payload);
        ASSERT_EQ(e.Status, Envelope::kOk);
        EXPECT_TRUE(c.Decodes(e.Body));
        // Every cut and every extra byte is damage, not a shorter or a longer answer.
        for (std::size_t n = 0; n < e.Body.size(); ++n) EXPECT_FALSE(c.Decodes(e.Body.substr(0, n))) << "cut at " << n;
        EXPECT_FALSE(c.Decodes(std::string(e.Body) + '\0'));
    }
}

TEST(JetMessages, SmallAnswersAndFailures) {
    OpenAnswer open;
    ASSERT_TRUE(DecodeAnswer(OpenEnvelope(EncodeAnswer(OpenAnswer{3})).Body, open));
    EXPECT_EQ(open.Version, 3);
    EXPECT_FALSE(DecodeAnswer("", open));
    RecordsAnswer records;
    ASSERT_TRUE(DecodeAnswer(OpenEnvelope(EncodeAnswer(RecordsAnswer{0xDEADBEEF})).Body, records));
    EXPECT_EQ(records.Cursor, 0xDEADBEEF);
    EXPECT_FALSE(DecodeAnswer("\x01\x02\x03", records));
    EmptyAnswer none;
    EXPECT_TRUE(DecodeAnswer(OpenEnvelope(EncodeAnswer(EmptyAnswer{})).Body, none));

    const Envelope failed = OpenEnvelope(EncodeFailure(FailureKind::NotFound, "no table tblGone"));
    EXPECT_EQ(failed.Status, Envelope::kFailed);
    EXPECT_EQ(failed.Kind, FailureKind::NotFound);
    EXPECT_EQ(failed.Message, "no table tblGone");
    EXPECT_EQ(OpenEnvelope("").Status, Envelope::kEmpty);
    EXPECT_EQ(OpenEnvelope("\x05").Status, Envelope::kUnknown);
    // A failure cut short is still a failure.
    EXPECT_EQ(OpenEnvelope("\x01").Status, Envelope::kFailed);
}

TEST(JetMessages, CountsBeyondThePayloadAreDamageNotAllocations) {
    Writer catalog;
    catalog.U32(0xFFFFFFFFu);
    CatalogAnswer c;
    EXPECT_FALSE(DecodeAnswer(catalog.Payload(), c));
    Writer table;
    table.U32(1).U32(0x40000000u);
    TableAnswer t;
    EXPECT_FALSE(DecodeAnswer(table.Payload(), t));
    // A batch claiming more values than it has bytes fails at its head.
    Writer next;
    next.U8(0).U32(1000000).U32(1000);
    Reader r(next.Payload());
    NextHead head;
    EXPECT_FALSE(DecodeNextHead(r, head));
    // A value with a tag that does not exist.
    Writer bad;
    bad.U8(0).U32(1).U32(1).U8(99);
    NextAnswer n;
    EXPECT_FALSE(DecodeAnswer(bad.Payload(), n));
}

// Feeds a stream to a frame reader in pieces of the given size; the payloads it found.
std::vector<std::string> ReadFrames(const std::string& stream, std::size_t piece, std::uint32_t max,
                                    FrameReader::Status* last = nullptr) {
    FrameReader frames(max, 3);  // small chunks, so that payloads grow in several steps
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < stream.size()) {
        std::string payload = "left over";
        frames.Begin(payload);
        while (frames.State() == FrameReader::kMore && at < stream.size()) {
            const auto room = frames.Room();
            const std::size_t n = std::min({room.size(), piece, stream.size() - at});
            stream.copy(room.data(), n, at);
            at += n;
            frames.Took(n);
        }
        if (last) *last = frames.State();
        if (frames.State() != FrameReader::kWhole) break;
        out.push_back(payload);
    }
    return out;
}

TEST(JetMessages, TheFrameReaderTakesOneFrameAtATimeHoweverTheStreamIsCut) {
    const std::vector<std::string> payloads = {EncodeAnswer(OpenAnswer{1}), "", std::string(1000, 'x'),
                                               EncodeFailure(FailureKind::Damaged, "row out of page")};
    std::string stream;
    for (const auto& p : payloads) stream += Framed(p);
    for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{5}, std::size_t{4096}}) {
        SCOPED_TRACE(piece);
        EXPECT_EQ(ReadFrames(stream, piece, kMaxFrame), payloads);
    }
    FrameReader::Status last{};
    EXPECT_EQ(ReadFrames(Framed(std::string(101, 'y')), 7, 100, &last).size(), 0u);
    EXPECT_EQ(last, FrameReader::kTooLong);
    // A stream that ends inside a frame leaves it unfinished.
    EXPECT_EQ(ReadFrames(Framed("abcdef").substr(0, 7), 2, kMaxFrame, &last).size(), 0u);
    EXPECT_EQ(last, FrameReader::kMore);
}

}  // namespace
}  // namespace morvane::jetwire
