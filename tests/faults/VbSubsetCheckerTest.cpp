// The checker of the generated Visual Basic must accept the modules the generator writes and
// reject every way a name from a database could break out of its literal or its identifier.
#include "VbSubsetChecker.h"

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace morvane::faults {
namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A minimal valid module, to which one line is added after the declarations.
std::string Module(const std::string& extra) {
    return "Attribute VB_Name = \"modDbTblDefs\"\r\n"
           "'** comment\r\n"
           "\r\n"
           "Option Explicit\r\n"
           "\r\n"
           "#Const Debug_ = Debug_modDbTblDefs Or Debug_All\r\n"
           "Private Const MyName As String = \"modDbTblDefs\"\r\n"
           "Public Const TDEF_Customer                                  As String = \"tblCustomer\"\r\n" +
           extra;
}

TEST(VbSubsetChecker, AcceptsTheGoldenModules) {
    for (const char* name :
         {"worked/modDbTblDefs.bas", "worked/modDbQryDefs.bas", "naming/modDbTblDefs.bas", "naming/modDbQryDefs.bas"}) {
        const auto bytes = ReadAll(std::string(MORVANE_SOURCE_DIR) + "/tests/generator/golden/" + name);
        ASSERT_FALSE(bytes.empty()) << name;
        const auto result = CheckVbModule(bytes);
        EXPECT_TRUE(result.Ok()) << name << "\n" << result.Describe();
        EXPECT_FALSE(result.Constants.empty()) << name;
    }
}

TEST(VbSubsetChecker, ReadsConstantsAndEnumerations) {
    const auto result =
        CheckVbModule(Module("Public Const TDEF_Customer_strName As String = \"say \"\"hi\"\"\"\r\n"
                             "\r\n"
                             "Public Enum gt_Color\r\n"
                             "  Red = 1\r\n"
                             "  [Light Blue] = -2\r\n"
                             "  [Date] = 2147483647\r\n"
                             "End Enum\r\n"));
    ASSERT_TRUE(result.Ok()) << result.Describe();
    EXPECT_EQ(result.ModuleName, "modDbTblDefs");
    ASSERT_EQ(result.Constants.size(), 2u);
    EXPECT_EQ(result.Constants[1].Name, "TDEF_Customer_strName");
    EXPECT_EQ(result.Constants[1].Value, "say \"hi\"");
    ASSERT_EQ(result.Enums.size(), 1u);
    ASSERT_EQ(result.Enums[0].Members.size(), 3u);
    EXPECT_EQ(result.Enums[0].Members[1].Name, "Light Blue");
    EXPECT_EQ(result.Enums[0].Members[1].Value, -2);
}

TEST(VbSubsetChecker, AcceptsWindows1252LettersInNames) {
    // "TDEF_Müller" and "gt_Œuvre" with their Windows-1252 bytes.
    const auto result =
        CheckVbModule(Module("Public Const TDEF_M\xFCller As String = \"M\xFCller\"\r\n"
                             "Public Enum gt_\x8Cuvre\r\n  \xC9t\xE9 = 1\r\nEnd Enum\r\n"));
    EXPECT_TRUE(result.Ok()) << result.Describe();
}

TEST(VbSubsetChecker, ReadsContinuedConstants) {
    const std::string indent(72, ' ');
    std::string lines = "Public Const QDEF_A                                         As String = \"ab\"\"\" & _\r\n" +
                        indent + "\"\"\"cd\" & _\r\n" + indent + "\"ef\"\r\n";
    // 24 continuations are the most.
    lines += "Public Const QDEF_B As String = \"0\" & _\r\n";
    for (int i = 1; i < 24; ++i) lines += indent + "\"" + std::to_string(i % 10) + "\" & _\r\n";
    lines += indent + "\"4\"\r\n";
    const auto result = CheckVbModule(Module(lines));
    ASSERT_TRUE(result.Ok()) << result.Describe();
    ASSERT_EQ(result.Constants.size(), 3u);
    EXPECT_EQ(result.Constants[1].Value, "ab\"\"cdef");
    EXPECT_EQ(result.Constants[2].Value, "0123456789012345678901234");
}

struct RejectCase {
    const char* what;
    std::string lines;  // added after the valid declarations
};

TEST(VbSubsetChecker, RejectsWhatBreaksTheSubset) {
    const RejectCase cases[] = {
        {"a lone quote ends the literal early", "Public Const TDEF_A As String = \"a\"b\"\r\n"},
        {"an odd quote at the end", "Public Const TDEF_A As String = \"a\"\"\r\n"},
        {"code after the literal", "Public Const TDEF_A As String = \"a\": Kill \"x\"\r\n"},
        {"a comment after the literal", "Public Const TDEF_A As String = \"a\" ' hi\r\n"},
        {"no literal at all", "Public Const TDEF_A As String = a\r\n"},
        {"not As String", "Public Const TDEF_A As Long = 1\r\n"},
        {"a space in the name", "Public Const TDEF_A B As String = \"a\"\r\n"},
        {"a quote in the name", "Public Const TDEF_A\"B As String = \"a\"\r\n"},
        {"a name starting with a digit", "Public Const 1TDEF As String = \"a\"\r\n"},
        {"a name starting with _", "Public Const _TDEF As String = \"a\"\r\n"},
        {"a sign that is no letter (multiplication sign)", "Public Const TDEF_\xD7 As String = \"a\"\r\n"},
        {"a name of 256 characters", "Public Const TDEF_" + std::string(251, 'x') + " As String = \"a\"\r\n"},
        {"a reserved word as name", "Public Const Date As String = \"a\"\r\n"},
        {"a duplicate constant", "Public Const TDEF_Customer As String = \"x\"\r\n"},
        {"a duplicate without letter case", "Public Const tdef_CUSTOMER As String = \"x\"\r\n"},
        {"a duplicate with a Windows-1252 letter's case",
         "Public Const TDEF_\xE9 As String = \"a\"\r\nPublic Const TDEF_\xC9 As String = \"b\"\r\n"},
        {"a tab in the literal", "Public Const TDEF_A As String = \"a\tb\"\r\n"},
        {"a NUL in the literal", std::string("Public Const TDEF_A As String = \"a\0b\"\r\n", 39)},
        {"a lone CR splits the line", "Public Const TDEF_A As String = \"a\rb\"\r\n"},
        {"a lone LF splits the line", "Public Const TDEF_A As String = \"a\nb\"\r\n"},
        {"a statement", "Kill \"C:\\x\"\r\n"},
        {"a Sub", "Public Sub Main()\r\nEnd Sub\r\n"},
        {"a second Option Explicit", "Option Explicit\r\n"},
        {"an Attribute late in the module", "Attribute VB_Name = \"x\"\r\n"},
        {"an Enum without gt_", "Public Enum Color\r\n  Red = 1\r\nEnd Enum\r\n"},
        {"an Enum never ended", "Public Enum gt_Color\r\n  Red = 1\r\n"},
        {"a member with a space and no brackets", "Public Enum gt_C\r\n  Light Blue = 1\r\nEnd Enum\r\n"},
        {"a ] inside brackets", "Public Enum gt_C\r\n  [a]b] = 1\r\nEnd Enum\r\n"},
        {"an unclosed bracket", "Public Enum gt_C\r\n  [ab = 1\r\nEnd Enum\r\n"},
        {"empty brackets", "Public Enum gt_C\r\n  [] = 1\r\nEnd Enum\r\n"},
        {"a reserved word unbracketed", "Public Enum gt_C\r\n  Date = 1\r\nEnd Enum\r\n"},
        {"a member value that is text", "Public Enum gt_C\r\n  Red = \"1\"\r\nEnd Enum\r\n"},
        {"a member value with a fraction", "Public Enum gt_C\r\n  Red = 1.5\r\nEnd Enum\r\n"},
        {"a member value beyond Long", "Public Enum gt_C\r\n  Red = 2147483648\r\nEnd Enum\r\n"},
        {"an empty member value", "Public Enum gt_C\r\n  Red = \r\nEnd Enum\r\n"},
        {"a duplicate member", "Public Enum gt_C\r\n  Red = 1\r\n  [RED] = 2\r\nEnd Enum\r\n"},
        {"a duplicate enumeration",
         "Public Enum gt_C\r\n  A = 1\r\nEnd Enum\r\nPublic Enum gt_C\r\n  A = 1\r\nEnd Enum\r\n"},
        {"an Enum without a member", "Public Enum gt_C\r\nEnd Enum\r\n"},
        {"a constant inside an Enum", "Public Enum gt_C\r\nPublic Const TDEF_B As String = \"b\"\r\nEnd Enum\r\n"},
        {"a line longer than 1023", "'" + std::string(1023, 'x') + "\r\n"},
        {"a missing final line end", "Public Const TDEF_B As String = \"b\""},
        {"a #Const with code", "#Const A = B: Kill \"x\"\r\n"},
        {"a 25th continuation",
         [] {
             std::string l = "Public Const TDEF_B As String = \"b\" & _\r\n";
             for (int i = 0; i < 24; ++i) l += "  \"b\" & _\r\n";
             return l + "  \"b\"\r\n";
         }()},
        {"a continuation without a literal", "Public Const TDEF_B As String = \"b\" & _\r\n  Kill \"x\"\r\n"},
        {"code after a continued literal", "Public Const TDEF_B As String = \"b\" & _\r\n  \"c\": Kill \"x\"\r\n"},
        {"a lone quote in a continued literal", "Public Const TDEF_B As String = \"b\" & _\r\n  \"c\"d\"\r\n"},
        {"a continuation with nothing after it", "Public Const TDEF_B As String = \"b\" & _\r\n"},
        {"a continuation into a blank line", "Public Const TDEF_B As String = \"b\" & _\r\n\r\n"},
        {"a continued Enum member", "Public Enum gt_C\r\n  Red = 1 & _\r\n  2\r\nEnd Enum\r\n"},
    };
    for (const auto& c : cases) {
        const auto result = CheckVbModule(Module(c.lines));
        EXPECT_FALSE(result.Ok()) << c.what;
    }
}

TEST(VbSubsetChecker, RejectsModulesWithoutTheirFrame) {
    EXPECT_FALSE(CheckVbModule("").Ok());
    EXPECT_FALSE(CheckVbModule("Option Explicit\r\n").Ok()) << "no VB_Name";
    EXPECT_FALSE(CheckVbModule("Attribute VB_Name = \"m\"\r\n").Ok()) << "no Option Explicit";
    EXPECT_FALSE(CheckVbModule("Attribute VB_Name = \"m x\"\r\nOption Explicit\r\n").Ok()) << "VB_Name no identifier";
    EXPECT_FALSE(
        CheckVbModule("Attribute VB_Name = \"m\"\r\nPublic Const TDEF_A As String = \"a\"\r\nOption Explicit\r\n").Ok())
        << "Option Explicit after a declaration";
    EXPECT_TRUE(CheckVbModule("Attribute VB_Name = \"m\"\r\nOption Explicit\r\n").Ok());
}

TEST(VbSubsetChecker, Pieces) {
    EXPECT_TRUE(IsVbIdentifier("a"));
    EXPECT_TRUE(IsVbIdentifier(std::string(255, 'a')));
    EXPECT_FALSE(IsVbIdentifier(std::string(256, 'a')));
    EXPECT_FALSE(IsVbIdentifier(""));
    EXPECT_FALSE(IsVbIdentifier("\xF7x"));  // division sign
    // The edges of the letters beyond ASCII, in Windows-1252 bytes.
    const struct {
        unsigned char byte;
        bool letter;
    } edges[] = {{0x80, false}, {0x83, true}, {0x8A, true},  {0x8B, false}, {0x9F, true}, {0xA0, false},
                 {0xAA, true},  {0xB5, true}, {0xBF, false}, {0xC0, true},  {0xD6, true}, {0xD7, false},
                 {0xD8, true},  {0xF6, true}, {0xF7, false}, {0xFF, true},  {'@', false}, {'[', false}};
    for (const auto& e : edges) {
        EXPECT_EQ(IsVbIdentifier(std::string(1, static_cast<char>(e.byte)) + "x"), e.letter) << int(e.byte);
    }
    EXPECT_TRUE(IsVbLiteralBody("a\"\"b"));
    EXPECT_FALSE(IsVbLiteralBody("a\"b"));
    EXPECT_FALSE(IsVbLiteralBody("\x1F"));
    EXPECT_TRUE(IsVbLiteralBody("\x7F\x80\xFF"));
    EXPECT_EQ(VbUpper("ab\xE9\xFF\x9A"), "AB\xC9\x9F\x8A");
    EXPECT_TRUE(IsVbReservedWord("eNd"));
    EXPECT_FALSE(IsVbReservedWord("Ending"));
}

}  // namespace
}  // namespace morvane::faults
