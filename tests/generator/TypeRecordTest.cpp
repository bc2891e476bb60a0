// Type tables: what the fields of a table and the markers of a record give, read field by field
// or through the columns judged once, and the enumeration's name.
#include <gtest/gtest.h>

#include <limits>

#include "GeneratorHarness.h"
#include "generator/SchemaRules.h"
#include "generator/TypeMarkerMemo.h"
#include "TypeTableText.h"

namespace morvane {
namespace {

using A = CDbMorvaneTestAccess;
using testkit::Crlf;
using testkit::Fault;
using testkit::Harness;
using testkit::MemoryTable;
using typetabletest::Enum;
using typetabletest::NoEnum;

TEST(TypeTable, UnreadableFieldsOfATableAreAnErrorNotASilentGap) {
    const struct Case {
        const char* shows;
        std::function<void(MemoryTable&)> fault;
        int constants;  // lines of constants left in the block
    } cases[] = {
        {"the field list cannot be read", [](MemoryTable& t) { t.FailFields = Fault::Always(3343); }, 1},
        {"one field's name cannot be read", [](MemoryTable& t) { t.FieldAt(1).FailName = Fault::Always(3265); }, 2},
    };
    for (const auto& c : cases) {
        Harness h;
        auto& t = h.db->AddTable(u"tblOrder");
        t.AddField(u"lngId");
        t.AddField(u"strName");
        c.fault(t);
        h.Run();
        const std::string module = h.Body(h.Tbl());
        std::size_t count = 0;
        for (std::size_t at = module.find("Public Const"); at != std::string::npos;
             at = module.find("Public Const", at + 1)) {
            ++count;
        }
        EXPECT_EQ(count, static_cast<std::size_t>(c.constants)) << c.shows;
        const auto errors = h.debug->OfKind(u"error");
        ASSERT_EQ(errors.size(), 1u) << c.shows;
        EXPECT_EQ(errors[0].Function, u"CDbMorvane.writeTableConsts") << c.shows;
        EXPECT_NE(errors[0].Message.find(u"tblOrder"), Text::npos) << c.shows;
        EXPECT_EQ(h.generator->Outcome().ErrorTraces, 1) << c.shows;
    }
}

// A table is read as one object: its system test, its type test and its constants see the same
// properties and fields, also from a source that would fail when asked again.
TEST(TypeTable, TheTestsAndTheConstantsOfATableSeeOneAnswer) {
    Harness h;
    auto& t = h.db->AddTable(u"tblColor");
    t.Description(u"TypeTable of colours");
    t.AddField(u"lngId");
    t.AddField(u"strType");
    t.AddRecord({1, u"Red"});
    t.FailProperties = Fault::Always(3343).After(1);
    t.FailFields = Fault::Always(3343).After(1);
    h.Run();
    const std::string module = h.Body(h.Tbl());
    EXPECT_NE(module.find("Public Const TDEF_Color_strType "), std::string::npos) << module;
    EXPECT_NE(module.find("Public Enum gt_Color\r\n  Red = 1\r\nEnd Enum\r\n"), std::string::npos) << module;
    EXPECT_TRUE(h.debug->OfKind(u"error").empty());
}

TEST(TypeTable, MarkerTestOfOneValue) {
    const struct {
        Variant value;
        TypeMarker expected;
    } cases[] = {
        {u"TYPEID", TypeMarker::Id},
        {u"the TYPENAME part", TypeMarker::NamePart},
        {u"TYPEid", TypeMarker::Id},  // TYPE in capitals, then without case
        {u"TYPEID and TYPENAME", TypeMarker::Id},
        {u"TypeId", TypeMarker::None},  // no TYPE in capitals
        {u"TYPE", TypeMarker::None},
        {u"", TypeMarker::None},
        {Variant(), TypeMarker::None},
        // Numbers, amounts, dates and booleans never hold the marker, whatever their text.
        {1.5, TypeMarker::None},
        {1e20, TypeMarker::None},
        {std::numeric_limits<double>::quiet_NaN(), TypeMarker::None},
        {-std::numeric_limits<double>::infinity(), TypeMarker::None},
        {CurrencyValue{-12345}, TypeMarker::None},
        {DateValue{45000.75}, TypeMarker::None},
        {true, TypeMarker::None},
        {std::int64_t{-7}, TypeMarker::None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TypeMarkerOf(c.value), c.expected)
            << (c.value.IsNull() ? std::string("Null") : TextToUtf8(c.value.ToText()));
    }
}

// A property that counts its reads.
class CountingProperty final : public IProperty {
public:
    CountingProperty(Variant value, bool invariant) : mValue(std::move(value)), mInvariant(invariant) {}
    Text Name() override { return u"Description"; }
    Variant Value() override {
        ++Reads;
        if (Fails) Raise(3265, u"Test");
        return mValue;
    }
    [[nodiscard]] bool IsInvariant() const override { return mInvariant; }
    int Reads = 0;
    bool Fails = false;
    Variant mValue;

private:
    bool mInvariant;
};

TEST(TypeTable, MarkerMemoKeepsOnlyWhatCannotChange) {
    auto invariant = std::make_shared<CountingProperty>(Variant(u"TYPEID"), true);
    auto changing = std::make_shared<CountingProperty>(Variant(u"TYPENAME"), false);
    TypeMarkerMemo memo;
    for (int record = 0; record < 3; ++record) {
        EXPECT_EQ(memo.Find(0, 0, invariant), TypeMarker::Id);
        EXPECT_EQ(memo.Find(1, 0, changing), TypeMarker::NamePart);
    }
    changing->mValue = Variant(u"plain");
    EXPECT_EQ(memo.Find(1, 0, changing), TypeMarker::None);
    EXPECT_EQ(invariant->Reads, 1);
    EXPECT_EQ(changing->Reads, 4);

    // Another object at a known position is read; one that fails gives nothing, and a
    // failure that may pass is read again.
    auto other = std::make_shared<CountingProperty>(Variant(u"TYPENAME"), true);
    EXPECT_EQ(memo.Find(0, 0, other), TypeMarker::NamePart);
    auto failing = std::make_shared<CountingProperty>(Variant(u"TYPEID"), false);
    failing->Fails = true;
    EXPECT_EQ(memo.Find(0, 1, failing), TypeMarker::None);
    failing->Fails = false;
    EXPECT_EQ(memo.Find(0, 1, failing), TypeMarker::Id);
    EXPECT_EQ(memo.Find(0, 2, nullptr), TypeMarker::None);
}

// Records whose fields carry their own value as their first property, as a recordset of the
// engine's gives them, with the columns offered or not.
class ValueFirstRecordset final : public IRecordset {
public:
    ValueFirstRecordset(RecordColumnList columns, std::vector<Variant> row, bool offer)
        : mColumns(std::move(columns)), mRow(std::move(row)), mOffer(offer) {}
    bool IsEOF() override { return mDone; }
    void MoveNext() override { mDone = true; }
    FieldList Fields() override {
        FieldList out;
        for (std::size_t c = 0; c < mColumns.size(); ++c) out.push_back(std::make_shared<Field>(mColumns[c], mRow[c]));
        return out;
    }
    const RecordColumnList* Columns() override { return mOffer ? &mColumns : nullptr; }
    const Variant& ColumnValue(std::size_t column) override {
        if (column < Wanted.size() && !Wanted[column]) Raise(errc::InvalidOperation, u"Test");  // not sent
        return mRow.at(column);
    }
    std::vector<bool> Wanted;  // the columns chosen; empty: all

private:
    class Field final : public IField {
    public:
        Field(const RecordColumn& column, Variant value) : mColumn(column), mValue(std::move(value)) {}
        Text Name() override { return mColumn.Name; }
        Variant Value() override { return mValue; }
        PropertyList Properties() override {
            PropertyList out{std::make_shared<CountingProperty>(mValue, false)};
            out.insert(out.end(), mColumn.Shared->begin(), mColumn.Shared->end());
            return out;
        }

    private:
        const RecordColumn& mColumn;
        Variant mValue;
    };
    RecordColumnList mColumns;
    std::vector<Variant> mRow;
    bool mOffer;
    bool mDone = false;
};

TEST(TypeTable, ARecordsOwnValueIsTestedAsItsFirstProperty) {
    const PropertyList none;
    const PropertyList plain{std::make_shared<CountingProperty>(Variant(u"plain"), true)};
    const PropertyList named{std::make_shared<CountingProperty>(Variant(u"TYPENAME"), true)};
    const PropertyList namedChanging{std::make_shared<CountingProperty>(Variant(u"TYPENAME"), false)};
    const struct Case {
        const char* shows;
        const PropertyList* third;
        std::vector<Variant> row;
        Text id, name;
    } cases[] = {
        {"a value with TYPENAME is a name part", &named, {1, u"see TYPENAME", u"X"}, u"1", u"see TYPENAME-X"},
        {"a value with TYPEID is the id", &named, {1, u"TYPEID 9", u"X"}, u"TYPEID 9", u"X"},
        {"no TYPE in capitals, no marker", &named, {1, u"typename", u"X"}, u"1", u"X"},
        {"Null and numbers carry no marker", &named, {1, Variant(), u"X"}, u"1", u"X"},
        {"a marked value of a marked field counts twice",
         &named,
         {2, u"plain", u"TYPENAME"},
         u"2",
         u"TYPENAME-TYPENAME"},
        {"an unmarked field with a marked value", &plain, {3, 7, u"a TYPENAME"}, u"3", u"a TYPENAME"},
        {"a shared property that may change is read for every record", &namedChanging, {4, u"x", u"Y"}, u"4", u"Y"},
        {"no properties but the value", &none, {5, u"x", u"TYPEID"}, u"TYPEID", u""},
    };
    for (const auto& c : cases) {
        for (const bool offer : {true, false}) {
            Harness h;
            ValueFirstRecordset records(
                {{u"LNGID", true, &none}, {u"strDesc", true, &plain}, {u"strCode", true, c.third}}, c.row, offer);
            Text id;
            Text name;
            A::ReadTypeRecord(*h.generator, records, id, name);
            EXPECT_EQ(TextToUtf8(id), TextToUtf8(c.id)) << c.shows << (offer ? " (columns)" : " (fields)");
            EXPECT_EQ(TextToUtf8(name), TextToUtf8(c.name)) << c.shows << (offer ? " (columns)" : " (fields)");
        }
    }
}

// Before the first record the memo chooses the columns a record can take anything from: the
// name and id columns, marked ones of any kind, and those whose own value is tested and can be
// a text. The walk then reads no other column and gives what the whole record gives.
TEST(TypeTable, TheColumnChoiceLeavesOutOnlyColumnsNothingCanComeFrom) {
    const PropertyList none;
    const PropertyList plain{std::make_shared<CountingProperty>(Variant(u"plain"), true)};
    const PropertyList idMarked{std::make_shared<CountingProperty>(Variant(u"TYPEID"), true)};
    const PropertyList changing{std::make_shared<CountingProperty>(Variant(u"plain"), false)};
    auto column = [](const char16_t* name, bool valueFirst, const PropertyList& shared, bool textLike) {
        return RecordColumn{name, valueFirst, &shared, textLike};
    };
    const RecordColumnList columns = {
        column(u"lngId", true, none, false),         // the id
        column(u"STRTYPE", true, none, true),        // the name
        column(u"lngCount", true, plain, false),     // a number without a marker: left out
        column(u"strNote", true, plain, true),       // its own value may say TYPENAME
        column(u"strShown", false, plain, true),     // a text, but its value is not tested: left out
        column(u"lngCode", false, idMarked, false),  // a number marked as the id
    };
    TypeMarkerMemo memo;
    std::vector<bool> wanted(columns.size(), true);
    memo.Choose(columns, wanted);
    EXPECT_EQ(wanted, (std::vector<bool>{true, true, false, true, false, true}));

    ValueFirstRecordset records(columns, {1, u"Red", 5, u"a TYPENAME", u"TYPENAME", 42}, true);
    records.Wanted = wanted;
    Harness h;
    Text id;
    Text name;
    A::ReadTypeRecord(*h.generator, records, id, name);  // makes the same plan from the columns
    EXPECT_EQ(TextToUtf8(id), "42");
    EXPECT_EQ(TextToUtf8(name), "a TYPENAME");
    EXPECT_TRUE(h.debug->OfKind(u"error").empty());

    // A shared property that may change leaves every column wanted: the fields are walked.
    RecordColumnList unsure = columns;
    unsure[2].Shared = &changing;
    TypeMarkerMemo walked;
    std::vector<bool> all(unsure.size(), true);
    walked.Choose(unsure, all);
    EXPECT_EQ(all, std::vector<bool>(unsure.size(), true));
    EXPECT_EQ(walked.Plan(records), nullptr);
}

TEST(TypeTable, MarkersThatFailForSomeRecordsCostThoseRecordsOnly) {
    const struct Case {
        const char* shows;
        std::function<void(MemoryTable&)> build;
        Text expected;
    } cases[] = {
        {"an unreadable name marker for one record",
         [](MemoryTable& t) {
             t.AddField(u"lngId");
             t.AddField(u"strName").AddProperty(u"Description", u"TYPENAME").FailValue =
                 Fault::Always(3265).After(1).For(1);
         },
         Enum({u"  Red = 1", u"  Blue = 3"})},
        {"an id marker readable from the second record on",
         [](MemoryTable& t) {
             t.AddField(u"lngKey").AddProperty(u"Description", u"TYPEID").FailValue = Fault::Always(3265).For(1);
             t.AddField(u"strType");
         },
         Enum({u"  Red = 0", u"  Green = 2", u"  Blue = 3"})},
    };
    for (const auto& c : cases) {
        Harness h;
        auto& t = h.db->AddTable(u"tblColor");
        c.build(t);
        t.AddRecord({1, u"Red"}).AddRecord({2, u"Green"}).AddRecord({3, u"Blue"});
        A::BeginModule(*h.generator);
        EXPECT_EQ(TextToUtf8(A::WriteTypeEnum(*h.generator, t)), TextToUtf8(c.expected)) << c.shows;
    }
}

TEST(TypeTable, UnopenableRecordsKeepTheConstantsAndTrace) {
    Harness h;
    auto& t = h.db->AddTable(u"tblColor").Description(u"TypeTable");
    t.AddField(u"lngId");
    t.AddField(u"strType");
    t.FailOpenRecordset = Fault::Record(ErrRecord{3011, u"DAO.TableDef", u"Could not find object"});
    A::BeginRun(*h.generator);
    A::BeginModule(*h.generator);
    const Text block = A::WriteTableDef(*h.generator, t);
    EXPECT_EQ(block, Crlf({u"", u"'*******************************************************************************",
                           u"Public Const TDEF_Color                                     As String = \"tblColor\"",
                           u"Public Const TDEF_Color_lngId                               As String = \"lngId\"",
                           u"Public Const TDEF_Color_strType                             As String = \"strType\""}));
    const auto errors = h.debug->OfKind(u"error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].Function, u"CDbMorvane.writeTableDef");
    EXPECT_EQ(errors[0].Message, u"DAO.TableDef: (3011) Could not find object");
}

// A type table whose stem is empty writes no constants, but its enumeration all the same: in
// the table block, in the module and in the run's counts.
TEST(TypeTable, AnEmptyStemKeepsTheEnumeration) {
    const struct {
        const char16_t* table;
        const char16_t* enumName;
    } cases[] = {
        {u"tbl", u""},
        {u"tblcolourtypesofarticles", u"colourtypesofarticles"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(TextToUtf8(c.table));
        const Text expected = Enum({u"  Red = 1", u"  Green = 2"}, c.enumName);
        {
            Harness h;
            auto& t = h.db->AddTable(c.table).Description(u"TypeTable");
            t.AddField(u"lngId");
            t.AddField(u"strType");
            t.AddRecord({1, u"Red"}).AddRecord({2, u"Green"});
            A::BeginRun(*h.generator);
            A::BeginModule(*h.generator);
            EXPECT_EQ(A::WriteTableDef(*h.generator, t), expected) << "the table block";
        }
        Harness h;
        auto& t = h.db->AddTable(c.table).Description(u"TypeTable");
        t.AddField(u"lngId");
        t.AddField(u"strType");
        t.AddRecord({1, u"Red"}).AddRecord({2, u"Green"});
        h.Run();
        EXPECT_EQ(h.Body(h.Tbl()), TextToUtf8(expected)) << "the module";
        EXPECT_EQ(h.generator->Outcome().Tables.Enumerations, 1);
        EXPECT_EQ(h.generator->Outcome().Tables.Blocks, 1);
        EXPECT_EQ(h.events.Reports.size() >= 3 ? h.events.Reports[1] : Text(), expected) << "the reported block";
    }
}

TEST(TypeTable, EnumerationNameDropsThreeCharactersAndIsCleaned) {
    const struct {
        const char16_t* table;
        const char16_t* enumLine;
    } cases[] = {
        {u"tblCustomerOrderStatusTypes", u"Public Enum gt_CustomerOrderStatusTypes"},
        {u"tbl", u"Public Enum gt_"},
        {u"tblLight Colors", u"Public Enum gt_Light_Colors"},
    };
    for (const auto& c : cases) {
        Harness h;
        auto& t = h.db->AddTable(c.table);
        t.AddField(u"lngId");
        t.AddField(u"strType");
        t.AddRecord({1, u"Red"});
        A::BeginModule(*h.generator);
        EXPECT_EQ(A::WriteTypeEnum(*h.generator, t), u"\r\n" + Text(c.enumLine) + u"\r\n  Red = 1\r\nEnd Enum\r\n");
    }
}

}  // namespace
}  // namespace morvane
