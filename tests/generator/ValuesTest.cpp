// Values turned into text, the prefix dictionary and the registry of written names.
#include <gtest/gtest.h>

#include "generator/MorvaneHost.h"
#include "generator/NameRegistry.h"
#include "generator/Variant.h"
#include "text/Err.h"

namespace morvane {
namespace {

TEST(Variant, ToTextIsBasicCStr) {
    struct Case {
        Variant value;
        const char16_t* text;
    };
    const Case cases[] = {
        {Variant(u"Red"), u"Red"},
        {Variant(Text()), u""},
        {Variant(42), u"42"},
        {Variant(std::int64_t{-7}), u"-7"},
        {Variant(1.5), u"1.5"},
        {Variant(2.0), u"2"},
        {Variant(0.1 + 0.2), u"0.3"},
        {Variant(-0.25), u"-0.25"},
        {Variant(1e20), u"1E+20"},
        {Variant(123456789012345.0), u"123456789012345"},
        {Variant(1.5e-20), u"1.5E-20"},
        {Variant(true), u"True"},
        {Variant(false), u"False"},
        {Variant(CurrencyValue{12345}), u"1.2345"},
        {Variant(CurrencyValue{-10000}), u"-1"},
        {Variant(CurrencyValue{15000}), u"1.5"},
        {Variant(DateValue{45000.0}), u"3/15/2023"},
        {Variant(DateValue{0.5}), u"12:00:00 PM"},
        {Variant(DateValue{2.75}), u"1/1/1900 6:00:00 PM"},
        {Variant(DateValue{0.0}), u"12:00:00 AM"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.ToText(), Text(c.text));
    }
}

TEST(Variant, NullCannotBeText) {
    try {
        (void)Variant().ToText();
        FAIL() << "Null gave a text";
    } catch (const VbError& e) {
        EXPECT_EQ(e.Record().Number, errc::InvalidUseOfNull);
    }
    EXPECT_TRUE(Variant().IsNull());
    EXPECT_FALSE(Variant(Text()).IsNull());
}

TEST(Dictionary, KeepsInsertionOrderAndComparesWithCase) {
    Dictionary d;
    d.Add(u"TBL", u"tbl");
    d.Add(u"tbl", u"other");
    d.Add(u"QRY", u"qry");
    EXPECT_EQ(d.Keys(), (std::vector<Text>{u"TBL", u"tbl", u"QRY"}));
    EXPECT_TRUE(d.Exists(u"TBL"));
    EXPECT_FALSE(d.Exists(u"Tbl"));
    d.Remove(u"tbl");
    EXPECT_EQ(d.Keys(), (std::vector<Text>{u"TBL", u"QRY"}));
    EXPECT_THROW(d.Add(u"TBL", u"again"), VbError);
    EXPECT_THROW(d.Remove(u"missing"), VbError);
    EXPECT_EQ(d.Count(), 2u);
}

TEST(NameRegistry, GivesTheSmallestFreeSuffixWithoutCase) {
    NameRegistry r;
    EXPECT_EQ(r.MakeUnique(u"TDEF_Customer_X"), u"TDEF_Customer_X");
    EXPECT_EQ(r.MakeUnique(u"tdef_customer_x"), u"tdef_customer_x_2");
    EXPECT_EQ(r.MakeUnique(u"TDEF_Customer_X"), u"TDEF_Customer_X_3");
    EXPECT_EQ(r.MakeUnique(u"A_2"), u"A_2");
    EXPECT_EQ(r.MakeUnique(u"a"), u"a");
    EXPECT_EQ(r.MakeUnique(u"A"), u"A_3") << "A_2 is taken by a name of its own";
    EXPECT_EQ(r.MakeUnique(u"STRASSE"), u"STRASSE");
    EXPECT_EQ(r.MakeUnique(u"ÄPFEL"), u"ÄPFEL");
    EXPECT_EQ(r.MakeUnique(u"äpfel"), u"äpfel_2") << "letters beyond ASCII compare without case too";
    EXPECT_TRUE(r.Contains(u"Äpfel_2"));
    r.Clear();
    EXPECT_FALSE(r.Contains(u"a"));
}

TEST(NameRegistry, RollbackInTheMiddleKeepsEveryEarlierName) {
    // A mark between many names, with the table grown before and after it: every earlier name
    // is still found, every later one is free again.
    NameRegistry r;
    for (int i = 0; i < 300; ++i) (void)r.MakeUnique(u"Early" + NumberText(i));
    const std::size_t mark = r.Mark();
    for (int i = 0; i < 700; ++i) (void)r.MakeUnique(u"Late" + NumberText(i));
    (void)r.MakeUnique(u"EARLY5");  // EARLY5_2, after the mark
    r.RollbackTo(mark);
    for (int i = 0; i < 300; ++i) ASSERT_TRUE(r.Contains(u"early" + NumberText(i))) << i;
    for (int i = 0; i < 700; ++i) ASSERT_FALSE(r.Contains(u"late" + NumberText(i))) << i;
    EXPECT_EQ(r.MakeUnique(u"Early5"), u"Early5_2");
    EXPECT_EQ(r.MakeUnique(u"Late5"), u"Late5");
}

TEST(NameRegistry, RollbackForgetsExactlyTheNamesAfterTheMark) {
    NameRegistry r;
    (void)r.MakeUnique(u"Kept");
    const std::size_t mark = r.Mark();
    // Enough names to make the registry grow its table several times over.
    for (int i = 0; i < 500; ++i) (void)r.MakeUnique(u"Name" + NumberText(i));
    EXPECT_EQ(r.MakeUnique(u"KEPT"), u"KEPT_2");
    r.RollbackTo(mark);
    EXPECT_TRUE(r.Contains(u"kept"));
    EXPECT_FALSE(r.Contains(u"Kept_2"));
    EXPECT_FALSE(r.Contains(u"Name0"));
    EXPECT_FALSE(r.Contains(u"Name499"));
    EXPECT_EQ(r.Mark(), mark);
    EXPECT_EQ(r.MakeUnique(u"name7"), u"name7");
    EXPECT_EQ(r.MakeUnique(u"kept"), u"kept_2");
}

TEST(NameRegistry, KeepsNamesWithinTheLanguagesLengthLimit) {
    NameRegistry r;
    const Text longName = u"TDEF_" + Text(300, u'x');
    const Text first = r.MakeUnique(longName);
    EXPECT_EQ(first, Left(longName, 255));
    // The same long name again, and another that only differs after the cut: both collide
    // with the first and take a suffix in the place of their last characters.
    const Text second = r.MakeUnique(longName);
    EXPECT_EQ(second, Left(longName, 253) + u"_2");
    const Text third = r.MakeUnique(Left(longName, 280) + u"y");
    EXPECT_EQ(third, Left(longName, 253) + u"_3");
    EXPECT_EQ(r.MakeUnique(Text(255, u'b')), Text(255, u'b')) << "255 characters are allowed";
}

}  // namespace
}  // namespace morvane
