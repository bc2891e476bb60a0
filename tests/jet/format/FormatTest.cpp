// The format's pure parts where no fixture shows their edges: RC4 and the header mask, the
// password mask of any creation date, the column type table as the reading and the engine use
// it, and the parsers of the ACE encryption descriptor.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "jet/format/DatabaseHeader.h"
#include "jet/format/FieldValues.h"
#include "jet/format/JetColumnTypes.h"
#include "jet/format/JetEncryption.h"
#include "jet/format/Rc4.h"

namespace morvane::jetformat {
namespace {

std::string Rc4Of(std::string_view key, std::string data) {
    Rc4(key, data.data(), data.size());
    return data;
}

TEST(JetFormat, Rc4GivesTheKnownStreamAndTheHeaderMaskComesOffAgain) {
    // The published test vectors of RC4.
    EXPECT_EQ(Rc4Of("Key", "Plaintext"), "\xBB\xF3\x16\xE8\xD9\x40\xAF\x0A\xD3");
    EXPECT_EQ(Rc4Of("Secret", "Attack at dawn"), "\x45\xA0\x1F\x64\x5F\xC3\x5B\x38\x35\x52\x54\x4B\x9B\xF5");
    EXPECT_EQ(Rc4Of("", "as it was"), "as it was");
    EXPECT_EQ(PageKey(0x11223344, 0x44), std::string("\x00\x33\x22\x11", 4));

    // The mask covers 126 bytes from 0x18 in Jet 3, 128 later; nothing else of the page moves,
    // and a page cut short inside the masked area is unmasked as far as it goes.
    std::string page(2048, '\0');
    for (std::size_t i = 0; i < page.size(); ++i) page[i] = static_cast<char>(i * 7);
    for (const JetVersion v : {JetVersion::Jet3, JetVersion::Jet4}) {
        const std::string once = UnmaskedHeader(v, page);
        const std::size_t end = header::kMaskAt + header::MaskedBytes(v);
        EXPECT_EQ(once.substr(0, header::kMaskAt), page.substr(0, header::kMaskAt));
        EXPECT_NE(once.substr(header::kMaskAt, end - header::kMaskAt),
                  page.substr(header::kMaskAt, end - header::kMaskAt));
        EXPECT_EQ(once.substr(end), page.substr(end));
        EXPECT_EQ(UnmaskedHeader(v, once), page);
        EXPECT_EQ(UnmaskedHeader(v, page.substr(0, 0x30)), once.substr(0, 0x30));
    }
    EXPECT_EQ(UnmaskedHeader(JetVersion::Jet3, page).substr(header::kMaskAt + 126, 2),
              page.substr(header::kMaskAt + 126, 2));
}

TEST(JetFormat, ThePasswordMaskIsTheDaysCutTowardZeroAndZeroOutsideTheirRange) {
    struct Case {
        double created;
        std::uint32_t days;
    };
    const Case cases[] = {
        {43831.75, 43831u},
        {0.5, 0u},
        {-0.5, 0u},
        {-1.5, 0xFFFFFFFFu},  // 1899-12-29 12:00
        {-693593.25, static_cast<std::uint32_t>(-693593)},
        {2147483647.5, 2147483647u},
        {2147483648.0, 0u},
        {-2147483649.0, 0u},
        {std::numeric_limits<double>::infinity(), 0u},
        {std::nan(""), 0u},
    };
    for (const Case& c : cases) EXPECT_EQ(PasswordMaskDays(c.created), c.days) << c.created;
}

TEST(JetFormat, EveryColumnTypeHasOneRowAndTheFixedKindsTheirSizes) {
    for (unsigned code = 0; code < 256; ++code) {
        const ColumnType& t = ColumnTypeOf(static_cast<std::uint8_t>(code));
        EXPECT_EQ(t.Code, code);
        int rows = 0;
        for (const ColumnType& r : kColumnTypes) rows += r.Code == code;
        EXPECT_LE(rows, 1) << code;
        if (rows == 0) {
            // Unknown: its bytes, its own number as DAO's type, text-like.
            EXPECT_EQ(t.Kind, ValueKind::Binary) << code;
            EXPECT_EQ(t.DaoType, static_cast<int>(code));
            EXPECT_TRUE(GivesText(static_cast<std::uint8_t>(code)));
        }
    }
    // What FixedInteger and FixedReal read, and where a row keeps the value.
    for (const ColumnType& t : kColumnTypes) {
        SCOPED_TRACE(std::string(t.Name));
        switch (t.Kind) {
        case ValueKind::Integer: EXPECT_TRUE(t.Size == 1 || t.Size == 2 || t.Size == 4 || t.Size == 8); break;
        case ValueKind::Real: EXPECT_TRUE(t.Size == 4 || t.Size == 8); break;
        case ValueKind::Currency:
        case ValueKind::Date: EXPECT_EQ(t.Size, 8); break;
        case ValueKind::Guid: EXPECT_EQ(t.Size, kGuidSize); break;
        case ValueKind::Decimal: EXPECT_EQ(t.Size, kDecimalSize); break;
        default: EXPECT_EQ(t.Size, 0); break;
        }
        EXPECT_EQ(t.Fixed, t.Size > 0 || t.Kind == ValueKind::Bool);
    }
    // The types whose DAO numbers are not their own, and the ones that never give a text.
    EXPECT_EQ(ColumnTypeOf(jettype::kNumeric).DaoType, 20);
    EXPECT_EQ(ColumnTypeOf(jettype::kComplex).DaoType, 4);
    EXPECT_EQ(ColumnTypeOf(jettype::kBigInt).DaoType, 16);
    for (const std::uint8_t code :
         {jettype::kBool, jettype::kByte, jettype::kInt, jettype::kLong, jettype::kMoney, jettype::kFloat,
          jettype::kDouble, jettype::kDateTime, jettype::kComplex, jettype::kBigInt})
        EXPECT_FALSE(GivesText(code)) << int{code};
    for (const std::uint8_t code :
         {jettype::kBinary, jettype::kText, jettype::kOle, jettype::kMemo, jettype::kRepId, jettype::kNumeric})
        EXPECT_TRUE(GivesText(code)) << int{code};
}

TEST(JetFormat, FixedValuesReadTheirBytesSignedButForOneByte) {
    const unsigned char ff[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(FixedInteger(ff, 1), 255);
    EXPECT_EQ(FixedInteger(ff, 2), -1);
    EXPECT_EQ(FixedInteger(ff, 4), -1);
    EXPECT_EQ(FixedInteger(ff, 8), -1);
    const unsigned char half[4] = {0x00, 0x00, 0x00, 0x3F};  // 0.5f
    EXPECT_EQ(FixedReal(half, 4), 0.5);
}

TEST(JetFormat, TheAgileDescriptorsElementsAndBase64AreReadAsTheStandardWritesThem) {
    using namespace encryption;
    const std::string xml =
        "<?xml version=\"1.0\"?><encryption xmlns=\"x\"><keyData saltSize=\"16\" hashAlgorithm='SHA512'/>"
        "<keyEncryptors><keyEncryptor uri=\"u\"><p:encryptedKey spinCount =\"100000\" saltValue=\"AAEC\"/>"
        "</keyEncryptor></keyEncryptors></encryption>";
    Attributes a;
    ASSERT_TRUE(FindElement(xml, "keyData", a));
    EXPECT_EQ(a.at("saltSize"), "16");
    EXPECT_EQ(a.at("hashAlgorithm"), "SHA512");
    Attributes k;
    ASSERT_TRUE(FindElement(xml, "encryptedKey", k));  // behind a namespace prefix
    EXPECT_EQ(k.at("spinCount"), "100000");
    Attributes none;
    EXPECT_FALSE(FindElement(xml, "dataIntegrity", none));
    EXPECT_FALSE(FindElement("<keyData saltSize=\"16", "keyData", none));  // a value never closed
    EXPECT_FALSE(FindElement("<keyData saltSize=16/>", "keyData", none));  // no quotes

    struct Case {
        const char* text;
        bool ok;
        std::string bytes;
    };
    const Case cases[] = {
        {"AAEC", true, std::string("\x00\x01\x02", 3)},
        {"AAE=", true, std::string("\x00\x01", 2)},
        {"AA==", true, std::string("\x00", 1)},
        {"AA\r\n EC", true, std::string("\x00\x01\x02", 3)},
        {"", true, ""},
        {"AA=E", false, ""},  // data after the padding
        {"AA*C", false, ""},  // not a base64 character
        {"A===", false, ""},  // too much padding
        {"A", false, ""},     // six bits are no byte
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(DecodeBase64(c.text, out), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(out, c.bytes) << c.text;
        }
    }
}

}  // namespace
}  // namespace morvane::jetformat
