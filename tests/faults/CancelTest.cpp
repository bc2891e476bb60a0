// Cancel at random points of a long run: the run ends without a failure, leaves no file open,
// keeps every earlier module as a backup, and what it wrote is still valid Visual Basic.
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "GeneratorRig.h"
#include "ProgramRun.h"
#include "VbSubsetChecker.h"
#include "support/TempDir.h"

namespace morvane::faults {
namespace {

void FillLongRun(testkit::MemoryDatabase& db) {
    for (int t = 0; t < 120; ++t) {
        const bool typeTable = t % 5 == 0;
        auto& table = db.AddTable((typeTable ? u"tblType" : u"tblPlain") + NumberText(t));
        if (typeTable) {
            table.Description(u"TypeTable");
            table.AddField(u"lngId");
            table.AddField(u"strType");
            for (int r = 0; r < 12; ++r) table.AddRecord({r, u"Value " + NumberText(r)});
        }
        for (int f = 0; f < 8; ++f) table.AddField(u"strField" + NumberText(f));
    }
    for (int q = 0; q < 120; ++q) {
        auto& query = db.AddQuery(u"qryLong" + NumberText(q));
        for (int f = 0; f < 6; ++f) query.AddField(u"lngField" + NumberText(f));
        query.AddParameter(u"[Start " + NumberText(q) + u"]");
    }
}

constexpr const char* kEarlierTbl = "table module of yesterday\r\n";
constexpr const char* kEarlierTblBak = "table module of last week\r\n";
constexpr const char* kEarlierQry = "query module of yesterday\r\n";

TEST(Cancel, AtRandomPointsOfALongRun) {
    // How many questions a whole run asks.
    int questions = 0;
    {
        testkit::TempDir dir;
        GeneratorRig rig(dir.Native());
        FillLongRun(*rig.db);
        testkit::ScopedRecordingDebug debug;
        rig.Make()->Run();
        questions = rig.events.CancelCalls;
    }
    ASSERT_GT(questions, 500);

    std::mt19937 random(20261222);
    std::uniform_int_distribution<int> point(1, questions);
    for (int i = 0; i < 200; ++i) {
        const int cancelAt = point(random);
        SCOPED_TRACE("cancel at question " + std::to_string(cancelAt) + " of " + std::to_string(questions));
        testkit::TempDir dir;
        dir.WriteFile("modDbTblDefs.bas", kEarlierTbl);
        dir.WriteFile("modDbTblDefs.basbak0", kEarlierTblBak);
        dir.WriteFile("modDbQryDefs.bas", kEarlierQry);
        GeneratorRig rig(dir.Native());
        FillLongRun(*rig.db);
        rig.events.CancelAt = cancelAt;
        testkit::ScopedRecordingDebug debug;
        auto generator = rig.Make(true);
        ASSERT_NE(generator, nullptr);
        generator->Run();

        EXPECT_TRUE(generator->LastRunCancelled());
        EXPECT_EQ(generator->LastRunError(), 0);
        EXPECT_TRUE(debug->OfKind(u"error").empty());
        // After the first yes, the run asks at most once more per walk (the query walk's first
        // item) before it stops.
        EXPECT_LE(rig.events.CancelCalls, cancelAt + 8);
        EXPECT_EQ(OpenFilesUnder(dir.Native()), std::vector<std::string>{});
        EXPECT_EQ(dir.ReadFile("modDbTblDefs.basbak0"), kEarlierTblBak);
        EXPECT_EQ(dir.ReadFile("modDbTblDefs.basbak1"), kEarlierTbl);
        EXPECT_EQ(dir.ReadFile("modDbQryDefs.basbak0"), kEarlierQry);
        for (const char* module : {"modDbTblDefs.bas", "modDbQryDefs.bas"}) {
            const auto check = CheckVbModule(dir.ReadFile(module));
            EXPECT_TRUE(check.Ok()) << module << "\n" << check.Describe(3);
        }
        if (::testing::Test::HasFailure()) break;  // one failing point tells enough
    }
}

}  // namespace
}  // namespace morvane::faults
