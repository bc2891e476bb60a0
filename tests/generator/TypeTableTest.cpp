// Type tables: which tables qualify, how records become members, and what failures cost.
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

}  // namespace
}  // namespace morvane
