#pragma once
// The run of morvane-gen in this process, on the in-memory schema source and the real file
// system, where a module can be made locked (error 70) or unwritable on purpose: the fixture of
// the CommandLineRunTest suite.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CommandLineRun.h"
#include "cli/Console.h"
#include "CliTestFiles.h"
#include "diagnostics/modDbgTraceIf.h"
#include "diagnostics/modToolDbg.h"
#include "support/FaultyFileSystem.h"
#include "support/MemorySchema.h"

namespace morvane::clirun {

class FixedClock final : public IClock {
public:
    Text DateText() override { return u"12/22/26"; }
    Text TimeText() override { return Text(u"10:00:") + (mTicks++ % 2 == 0 ? u"00" : u"30"); }

private:
    int mTicks = 0;
};

class CommandLineRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitLogs();
        // The working trace sink, so that error trace lines reach the listener.
        try {
            DbgInit(nullptr, u"cli_tests", false, false);
            mTracing = true;
        } catch (...) {
            mTracing = false;
        }
        auto& customer = db->AddTable(u"tblCustomer");
        customer.AddField(u"lngCustomerId");
        customer.AddField(u"strName");
        db->AddQuery(u"qryCustomers").AddField(u"strName");
        clitest::WriteFile(dbPath, "stands for the database; the in-memory engine opens any path");
        faults = std::make_shared<testkit::FaultyFileSystem>(RealFileSystem());
        context.Engine = engine;
        context.Files = faults;
        context.Clock = std::make_shared<FixedClock>();
        context.Con = &console;
        context.Interrupted = &interrupted;
    }
    void TearDown() override { DbgReset(); }

    int Run(std::vector<std::string> args) {
        out.str({});
        err.str({});
        return RunMorvaneGen(args, context);
    }

    clitest::ScratchDir scratch;
    std::string dbPath = scratch / "db.mdb";
    std::string dbPathInUse;
    std::string dir = scratch.Path();
    std::string tblPath = clitest::InDirectory(dir, "modDbTblDefs.bas");
    std::string qryPath = clitest::InDirectory(dir, "modDbQryDefs.bas");
    std::shared_ptr<testkit::MemoryDatabase> db = std::make_shared<testkit::MemoryDatabase>();
    std::shared_ptr<testkit::MemoryEngine> engine = std::make_shared<testkit::MemoryEngine>(db);
    std::shared_ptr<testkit::FaultyFileSystem> faults;
    std::ostringstream out;
    std::ostringstream err;
    Console console{out, err, false};
    std::atomic<int> interrupted{0};
    CliContext context;
    bool mTracing = false;
};

}  // namespace morvane::clirun
