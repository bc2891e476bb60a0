// The generator end to end over a real Access file through the Jet schema source.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "generator/CDbMorvane.h"
#include "platform/FileSystem.h"
#include "jet/engine/JetSchemaEngine.h"
#include "text/Text.h"
#include "support/TempDir.h"
#include "support/SharedFixtures.h"

namespace morvane {
namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

int Lines(const std::string& text) {
    int n = 0;
    for (std::size_t p = 0; (p = text.find("\r\n", p)) != std::string::npos; p += 2) ++n;
    return n;
}

struct RunResult {
    bool Opened = false;
    std::string Tbl, Qry;
};

RunResult RunOn(const std::string& database) {
    const testkit::TempDir scratch;  // removed with what is in it
    const std::string& dir = scratch.Native();
    MorvaneServices services;
    services.Engine = std::make_shared<JetSchemaEngine>();
    services.Files = RealFileSystem();
    RunResult r;
    {
        CDbMorvane generator(std::move(services));
        r.Opened = generator.Init(Utf8ToText(database), Utf8ToText(dir + "/modDbTblDefs.bas"),
                                  Utf8ToText(dir + "/modDbQryDefs.bas"), true);
        if (r.Opened) generator.Run();
    }
    r.Tbl = ReadAll(dir + "/modDbTblDefs.bas");
    r.Qry = ReadAll(dir + "/modDbQryDefs.bas");
    return r;
}

TEST(JetEndToEnd, PrefixFreeDatabaseGivesHeaderOnlyModules) {
    MORVANE_NEEDS_ACCESS_FIXTURES();
    for (const char* f :
         {"jackcess/queryTestV1997.mdb", "jackcess/queryTestV2000.mdb", "jackcess/queryTestV2010.accdb"}) {
        SCOPED_TRACE(f);
        RunResult r = RunOn(std::string(MORVANE_ACCESS_FIXTURES) + "/" + f);
        ASSERT_TRUE(r.Opened);
        // The header alone: no table or query here starts with a registered prefix.
        EXPECT_EQ(Lines(r.Tbl), 51);
        EXPECT_EQ(Lines(r.Qry), 51);
        EXPECT_NE(r.Tbl.find("modDbTblDefs"), std::string::npos);
        EXPECT_NE(r.Qry.find("modDbQryDefs"), std::string::npos);
        EXPECT_EQ(r.Tbl.find("TDEF_"), std::string::npos);
        EXPECT_EQ(r.Qry.find("QDEF_"), std::string::npos);
    }
}

TEST(JetEndToEnd, UnreadableDatabaseIsNotOpened) {
    MORVANE_NEEDS_ACCESS_FIXTURES();
    RunResult r = RunOn(std::string(MORVANE_ACCESS_FIXTURES) + "/mdb-reader/V2000-with-password.mdb");
    EXPECT_FALSE(r.Opened);
    EXPECT_TRUE(r.Tbl.empty());
    EXPECT_TRUE(r.Qry.empty());
}

}  // namespace
}  // namespace morvane
