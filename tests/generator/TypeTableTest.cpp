// Type tables: which tables qualify, how records become members, and what failures cost.
#include <gtest/gtest.h>

#include <limits>

#include "GeneratorHarness.h"
#include "generator/SchemaRules.h"
#include "generator/TypeMarkerMemo.h"

namespace morvane {
namespace {

using A = CDbMorvaneTestAccess;
using testkit::Crlf;
using testkit::Fault;
using testkit::Harness;
using testkit::MemoryTable;

Text Enum(std::initializer_list<const char16_t*> members, const char16_t* name = u"Color") {
    Text out = u"\r\nPublic Enum gt_" + Text(name) + u"\r\n";
    for (const auto* m : members) out += Text(m) + u"\r\n";
    return out + u"End Enum\r\n";
}

// What stands in place of an Enum that would have no member.
Text NoEnum(const char16_t* name = u"Color") {
    return u"\r\n' gt_" + Text(name) + u": no Enum, as no record gives a member\r\n";
}

TEST(TypeTable, RecognitionByDescriptionAndFields) {
    const struct Case {
        const char* shows;
        std::function<void(MemoryTable&)> build;
        TypeTableVerdict verdict;
    } cases[] = {
        {"fixed field names",
         [](MemoryTable& t) {
             t.Description(u"TypeTable of colours");
             t.AddField(u"lngId");
             t.AddField(u"strType");
         },
         {true, true, true, true}},
        {"marked fields, any letter case",
         [](MemoryTable& t) {
             t.Description(u"typetable");
             t.AddField(u"lngStatusNo").Describe(u"TypeId");
             t.AddField(u"strCode").Describe(u"typename");
         },
         {true, true, true, true}},
        {"no description",
         [](MemoryTable& t) {
             t.AddField(u"lngId");
             t.AddField(u"strType");
         },
         {false, false, true, true}},
        {"description without the marker",
         [](MemoryTable& t) {
             t.Description(u"Type table");
             t.AddField(u"lngId");
             t.AddField(u"strType");
         },
         {false, false, true, true}},
        {"no id field",
         [](MemoryTable& t) {
             t.Description(u"TYPETABLE");
             t.AddField(u"strType");
             t.AddField(u"lngOther").Describe(u"a type of thing");
         },
         {false, true, false, true}},
        {"no name field",
         [](MemoryTable& t) {
             t.Description(u"TYPETABLE");
             t.AddField(u"LNGID");
         },
         {false, true, true, false}},
        {"a Null description",
         [](MemoryTable& t) {
             t.AddProperty(u"Description", Variant());
             t.AddField(u"lngId");
             t.AddField(u"strType");
         },
         {false, false, true, true}},
        {"only the first description counts",
         [](MemoryTable& t) {
             t.Description(u"plain");
             t.Description(u"TypeTable");
             t.AddField(u"lngId");
             t.AddField(u"strType");
         },
         {false, false, true, true}},
        {"an unreadable description is no marker",
         [](MemoryTable& t) {
             t.AddProperty(u"Description", u"TypeTable").FailValue = Fault::Always(3265);
             t.AddField(u"lngId");
             t.AddField(u"strType");
         },
         {false, false, true, true}},
        {"an unreadable field name is no id field",
         [](MemoryTable& t) {
             t.Description(u"TypeTable");
             t.AddField(u"lngId").FailName = Fault::Always(3265);
             t.AddField(u"strType");
         },
         {false, true, false, true}},
        {"an unreadable marker value is no name field",
         [](MemoryTable& t) {
             t.Description(u"TypeTable");
             t.AddField(u"lngId");
             auto& f = t.AddField(u"strCode");
             f.AddProperty(u"Description", u"TYPENAME").FailValue = Fault::Always(3265);
         },
         {false, true, true, false}},
        {"a field's property walk stops at its first marker: TYPEID hides a later TYPENAME",
         [](MemoryTable& t) {
             t.Description(u"TypeTable");
             auto& f = t.AddField(u"lngKey");
             f.Describe(u"TYPEID");
             f.AddProperty(u"Caption", u"TYPENAME");
             t.AddField(u"strLabel").Describe(u"plain");
         },
         {false, true, true, false}},
        {"and TYPENAME hides a later TYPEID",
         [](MemoryTable& t) {
             t.Description(u"TypeTable");
             auto& f = t.AddField(u"strLabel");
             f.Describe(u"TYPENAME");
             f.AddProperty(u"Caption", u"TYPEID");
         },
         {false, true, false, true}},
        {"a value with \"type\" but no marker does not stop the walk",
         [](MemoryTable& t) {
             t.Description(u"TypeTable");
             auto& f = t.AddField(u"lngKey");
             f.Describe(u"a type of key");
             f.AddProperty(u"Caption", u"TYPEID");
             t.AddField(u"strType");
         },
         {true, true, true, true}},
        {"unreadable table properties",
         [](MemoryTable& t) {
             t.Description(u"TypeTable");
             t.FailProperties = Fault::Always(3265);
             t.AddField(u"lngId");
             t.AddField(u"strType");
         },
         {false, false, true, true}},
    };
    for (const auto& c : cases) {
        Harness h;
        auto& t = h.db->AddTable(u"tblT");
        c.build(t);
        const auto v = ExamineTypeTable(t);
        EXPECT_EQ(v.is, c.verdict.is) << c.shows;
        EXPECT_EQ(v.hasDescriptionMarker, c.verdict.hasDescriptionMarker) << c.shows;
        EXPECT_EQ(v.hasIdField, c.verdict.hasIdField) << c.shows;
        EXPECT_EQ(v.hasNameField, c.verdict.hasNameField) << c.shows;
        EXPECT_EQ(A::IsTypeTable(*h.generator, t), c.verdict.is) << c.shows;
    }
}

TEST(TypeTable, RecordsBecomeMembers) {
    const struct Case {
        const char* shows;
        std::function<void(MemoryTable&)> build;
        Text expected;
    } cases[] = {
        {"worked example 1",
         [](MemoryTable& t) {
             t.AddField(u"lngId");
             t.AddField(u"strType");
             t.AddRecord({1, u"Red"}).AddRecord({2, u"Green"}).AddRecord({3, u"Blue"});
         },
         Enum({u"  Red = 1", u"  Green = 2", u"  Blue = 3"})},
        {"marked fields; a member that is no identifier is bracketed",
         [](MemoryTable& t) {
             t.AddField(u"lngStatusNo").Describe(u"TYPEID");
             t.AddField(u"strCode").Describe(u"TYPENAME");
             t.AddField(u"strLabel").Describe(u"TYPENAME");
             t.AddRecord({10, u"OPEN", u"Open"});
         },
         Enum({u"  [OPEN-Open] = 10"})},
        {"markers without TYPE in capitals are not found in the records",
         [](MemoryTable& t) {
             t.AddField(u"lngStatusNo").Describe(u"TypeId");
             t.AddField(u"strCode").Describe(u"TypeName");
             t.AddRecord({10, u"OPEN"});
         },
         NoEnum()},
        {"no records: a comment in place of the Enum, which would have no member",
         [](MemoryTable& t) {
             t.AddField(u"lngId");
             t.AddField(u"strType");
         },
         NoEnum()},
        {"only records that give no member",
         [](MemoryTable& t) {
             t.AddField(u"lngId");
             t.AddField(u"strType");
             t.AddRecord({1, u""}).AddRecord({2.5, u"Half"});
         },
         NoEnum()},
        {"empty and Null names give no member; a Null marked id gives 0",
         [](MemoryTable& t) {
             t.AddField(u"strType");
             t.AddField(u"lngKey").Describe(u"TYPEID");
             t.AddRecord({u"", 1}).AddRecord({Variant(), 2}).AddRecord({u"Red", Variant()});
         },
         Enum({u"  Red = 0"})},
        {"two name fields join; two marked properties count twice",
         [](MemoryTable& t) {
             t.AddField(u"lngId");
             auto& f = t.AddField(u"strName");
             f.Describe(u"TYPENAME");
             f.AddProperty(u"Caption", u"TYPENAME");
             t.AddRecord({7, u"Red"});
         },
         Enum({u"  [Red-Red] = 7"})},
        {"a marked name replaces the strtype value",
         [](MemoryTable& t) {
             t.AddField(u"lngId");
             t.AddField(u"strType");
             t.AddField(u"strShort").Describe(u"TYPENAME");
             t.AddRecord({1, u"Long name", u"Short"});
         },
         Enum({u"  Short = 1"})},
        {"a Null lngid leaves the id and reading goes on",
         [](MemoryTable& t) {
             t.AddField(u"lngId");
             t.AddField(u"strType");
             t.AddRecord({Variant(), u"Red"});
         },
         Enum({u"  Red = 0"})},
        {"keywords and members repeated without case",
         [](MemoryTable& t) {
             t.AddField(u"lngId");
             t.AddField(u"strType");
             t.AddRecord({1, u"End"}).AddRecord({2, u"Red"}).AddRecord({3, u"RED"}).AddRecord({4, u"red"});
         },
         Enum({u"  [End] = 1", u"  Red = 2", u"  RED_2 = 3", u"  red_3 = 4"})},
        {"ids that are no 32-bit whole number leave their record out",
         [](MemoryTable& t) {
             t.AddField(u"lngId");
             t.AddField(u"strType");
             t.AddRecord({1.5, u"Half"})
                 .AddRecord({std::int64_t{3000000000}, u"Big"})
                 .AddRecord({u"1: End", u"Code"})
                 .AddRecord({-2, u"Minus"})
                 .AddRecord({std::int64_t{-2147483648LL}, u"Lowest"})
                 .AddRecord({std::int64_t{2147483647}, u"Highest"})
                 .AddRecord({std::int64_t{-2147483649LL}, u"BelowLong"})
                 .AddRecord({3.0, u"WholeDouble"});
         },
         Enum({u"  Minus = -2", u"  Lowest = -2147483648", u"  Highest = 2147483647", u"  WholeDouble = 3"})},
        {"an id that is a date or a Yes/No value leaves its record out, whatever its text",
         [](MemoryTable& t) {
             t.AddField(u"lngId");
             t.AddField(u"strType");
             t.AddRecord({true, u"Yes"})
                 .AddRecord({false, u"No"})
                 .AddRecord({DateValue{2.0}, u"Day"})
                 .AddRecord({DateValue{0.0}, u"Midnight"})
                 .AddRecord({4, u"Four"});
         },
         Enum({u"  Four = 4"})},
        {"names cannot close the brackets or the line",
         [](MemoryTable& t) {
             t.AddField(u"lngId");
             t.AddField(u"strType");
             t.AddRecord({1, u"a] = 0\r\nEnd Enum"});
         },
         Enum({u"  [a_ = 0__End Enum] = 1"})},
    };
    // The same through the recordset's columns (judged once per column) and through every
    // record's fields.
    for (const auto& c : cases) {
        for (const bool columns : {true, false}) {
            Harness h;
            auto& t = h.db->AddTable(u"tblColor");
            c.build(t);
            t.OfferColumns = columns;
            A::BeginModule(*h.generator);
            EXPECT_EQ(TextToUtf8(A::WriteTypeEnum(*h.generator, t)), TextToUtf8(c.expected))
                << c.shows << (columns ? " (columns)" : " (fields)");
        }
    }
}

TEST(TypeTable, MoreThanFiftyOneNamePartsAreAllKept) {
    Harness h;
    auto& t = h.db->AddTable(u"tblMany");
    t.AddField(u"lngId");
    std::vector<Variant> record{1};
    Text joined;
    for (int i = 0; i < 53; ++i) {
        t.AddField(u"strPart" + NumberText(i)).Describe(u"TYPENAME");
        // GCC 12 sees the moved-from temporary string as uninitialised after inlining the
        // variant's move (-Wmaybe-uninitialized, a known false positive).
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
        record.emplace_back(u"p" + NumberText(i));
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic pop
#endif
        joined += (i == 0 ? u"" : u"-") + (u"p" + NumberText(i));
    }
    t.AddRecord(record);
    A::BeginModule(*h.generator);
    EXPECT_EQ(A::WriteTypeEnum(*h.generator, t), u"\r\nPublic Enum gt_Many\r\n  [" + joined + u"] = 1\r\nEnd Enum\r\n");
}

// Every record left out for its id, and an enumeration left out for want of members, is one
// warning that names the table, the record (its number and name) and the cause.
TEST(TypeTable, RecordsAndEnumerationsLeftOutAreWarnedOfOneByOne) {
    Harness h;
    auto& t = h.db->AddTable(u"tblFlag");
    t.AddField(u"lngId");
    t.AddField(u"strType");
    t.AddRecord({true, u"Yes"}).AddRecord({u"", u""}).AddRecord({DateValue{367.0}, u"Day"}).AddRecord({1.5, u"Half"});
    A::BeginModule(*h.generator);
    EXPECT_EQ(A::WriteTypeEnum(*h.generator, t), NoEnum(u"Flag"));
    const auto warnings = h.debug->OfKind(u"warn");
    ASSERT_EQ(warnings.size(), 4u);
    for (const auto& w : warnings) EXPECT_EQ(w.Function, u"CDbMorvane.writeTypeEnum");
    EXPECT_EQ(warnings[0].Message,
              u"Table tblFlag, record 1 (Yes): its id is a Yes/No value (True); the record is left out");
    EXPECT_EQ(warnings[1].Message,
              u"Table tblFlag, record 3 (Day): its id is a date (1/1/1901); the record is left out");
    EXPECT_EQ(warnings[2].Message,
              u"Table tblFlag, record 4 (Half): its id 1.5 is no whole number within a Long (-2147483648 to "
              u"2147483647); the record is left out");
    EXPECT_EQ(warnings[3].Message,
              u"Table tblFlag: the enumeration gt_Flag has no member (no record gives a name and a whole-number id); a "
              u"comment stands in its place");
}

TEST(TypeTable, WarningsNameTheTableAndTheValue) {
    Harness h;
    auto& t = h.db->AddTable(u"tblColor");
    t.AddField(u"lngId");
    t.AddField(u"strType");
    t.AddRecord({1.5, u"Half"}).AddRecord({1, u"Red"}).AddRecord({2, u"red"});
    A::BeginModule(*h.generator);
    (void)A::WriteTypeEnum(*h.generator, t);
    const auto warnings = h.debug->OfKind(u"warn");
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0].Function, u"CDbMorvane.writeTypeEnum");
    EXPECT_NE(warnings[0].Message.find(u"tblColor"), Text::npos);
    EXPECT_NE(warnings[0].Message.find(u"1.5"), Text::npos);
    EXPECT_NE(warnings[1].Message.find(u"red_2"), Text::npos);
    EXPECT_EQ(t.LastRecordsetType, 1);
    EXPECT_EQ(t.LastRecordsetOptions, 32);
}

TEST(TypeTable, FailingReadsCostOnlyWhatTheyMustAndAreTraced) {
    // Every record lost to a failing read is an error trace: a run that lost data must say so.
    const struct Case {
        const char* shows;
        std::function<void(MemoryTable&)> fault;
        Text expected;
    } cases[] = {
        {"a failing end test ends the enumeration", [](MemoryTable& t) { t.FailEOF = Fault::Always(3021).After(1); },
         Enum({u"  Red = 1"})},
        {"a failing move ends the enumeration", [](MemoryTable& t) { t.FailMoveNext = Fault::Always(3021).After(1); },
         Enum({u"  Red = 1", u"  Green = 2"})},
        {"an unreadable name before any other field ends that record only",
         [](MemoryTable& t) { t.Cell(1, 1).FailValue = Fault::Always(3265); }, Enum({u"  Red = 1", u"  Blue = 3"})},
        {"an unreadable record ends that record only",
         [](MemoryTable& t) { t.FailRecordFields = Fault::Always(3265).After(1).For(1); },
         Enum({u"  Red = 1", u"  Blue = 3"})},
    };
    for (const auto& c : cases) {
        Harness h;
        auto& t = h.db->AddTable(u"tblColor");
        t.AddField(u"lngId");
        t.AddField(u"strType");
        t.AddRecord({1, u"Red"}).AddRecord({2, u"Green"}).AddRecord({3, u"Blue"});
        c.fault(t);
        A::BeginModule(*h.generator);
        EXPECT_EQ(TextToUtf8(A::WriteTypeEnum(*h.generator, t)), TextToUtf8(c.expected)) << c.shows;
        const auto errors = h.debug->OfKind(u"error");
        ASSERT_EQ(errors.size(), 1u) << c.shows;
        EXPECT_EQ(errors[0].Function, u"CDbMorvane.writeTypeEnum") << c.shows;
        EXPECT_NE(errors[0].Message.find(u"tblColor"), Text::npos) << c.shows;
    }
}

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
