#include "text/Secret.h"

#include <gtest/gtest.h>

#include <tuple>

namespace morvane {
namespace {

TEST(Secret, KeepsItsBytesAndSharesThemBetweenCopies) {
    const Secret none;
    EXPECT_TRUE(none.Empty());
    EXPECT_EQ(none.Utf8(), "");

    Secret a = Secret::FromUtf8("s3cr\xC3\xA9t");
    const Secret b = a;                           // NOLINT: the copy is what is tested
    EXPECT_EQ(b.Utf8().data(), a.Utf8().data());  // one buffer, not two
    EXPECT_EQ(b.Utf8(), "s3cr\xC3\xA9t");
    EXPECT_EQ(a, b);
    a = Secret();
    EXPECT_EQ(b.Size(), 7u);
}

TEST(Secret, FromTextGivesTheUtf8OfEveryCodePoint) {
    const std::tuple<Text, std::string> cases[] = {
        {u"", ""},
        {u"password", "password"},
        {u"\u00E4\u00DF", "\xC3\xA4\xC3\x9F"},
        {u"\u20AC", "\xE2\x82\xAC"},
        {u"\U0001F511", "\xF0\x9F\x94\x91"},                  // a pair is one code point
        {Text(1, char16_t(0xD800)) + u"x", "\xEF\xBF\xBDx"},  // an unpaired surrogate
    };
    for (const auto& [text, utf8] : cases) {
        EXPECT_EQ(Secret::FromText(text).Utf8(), utf8);
        EXPECT_EQ(Secret::FromText(text).Utf8(), TextToUtf8(text));
    }
}

TEST(Secret, TakeAndWipeLeaveNothingInTheString) {
    std::string typed;
    typed.reserve(64);
    typed = "a typed password";
    const char* room = typed.data();
    const Secret secret = Secret::Take(typed);
    EXPECT_EQ(secret.Utf8(), "a typed password");
    EXPECT_TRUE(typed.empty());
    // The string keeps its room, now cleared.
    ASSERT_EQ(typed.data(), room);
    for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(room[i], '\0') << i;

    Text dialog = u"from a dialog";
    const char16_t* units = dialog.data();
    SecureWipe(dialog);
    for (std::size_t i = 0; i < 13; ++i) EXPECT_EQ(units[i], u'\0') << i;
}

TEST(Secret, MaskConnectPasswordHidesEveryPwdValue) {
    const std::tuple<Text, Text> cases[] = {
        {u"", u""},
        {u";DATABASE=C:\\Data\\back.mdb", u";DATABASE=C:\\Data\\back.mdb"},
        {u";DATABASE=C:\\back.mdb;PWD=geheim", u";DATABASE=C:\\back.mdb;PWD=***"},
        {u"ODBC;DSN=Sales;UID=sa;PWD=x y z;APP=Morvane", u"ODBC;DSN=Sales;UID=sa;PWD=***;APP=Morvane"},
        {u"PWD=first;pwd=second;", u"PWD=***;pwd=***;"},
        {u"ODBC;DSN=a; Pwd = spaced ;X=1", u"ODBC;DSN=a; Pwd =***;X=1"},
        {u"ODBC;PWD={a;b}}c};UID=u", u"ODBC;PWD=***;UID=u"},
        {u"ODBC;PWD={never closed;UID=u", u"ODBC;PWD=***"},
        {u"ODBC;PWD=;UID=u", u"ODBC;PWD=***;UID=u"},
        {u"ODBC;PWDX=kept;OLDPWD=kept", u"ODBC;PWDX=kept;OLDPWD=kept"},
    };
    for (const auto& [connect, masked] : cases) {
        EXPECT_EQ(TextToUtf8(MaskConnectPassword(connect)), TextToUtf8(masked)) << TextToUtf8(connect);
    }
}

}  // namespace
}  // namespace morvane
