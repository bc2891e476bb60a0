// morvane-fault-repeat DIR TAG RUNS: generates both modules into DIR, RUNS times, through the
// real generator and the real file system, from a small fixed in-memory database (short runs,
// so that two such programs meet often between moving a module aside and creating the new
// one). Each run's header says "TAG - n" in place of the time, so every module written can be
// found again. Prints one line per run: "run n error e" (e = 0 for a complete run).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "generator/CDbMorvane.h"
#include "support/HostDoubles.h"
#include "support/MemorySchema.h"
#include "text/modTool.h"

using namespace morvane;

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: morvane-fault-repeat DIR TAG RUNS\n");
        return 2;
    }
    const std::string dir = argv[1];
    const Text tag = Utf8ToText(argv[2]);
    const int runs = std::atoi(argv[3]);

    auto db = std::make_shared<testkit::MemoryDatabase>();
    for (int t = 0; t < 3; ++t) {
        auto& table = db->AddTable(u"tblRace" + NumberText(t));
        for (int f = 0; f < 6; ++f) table.AddField(u"strField" + NumberText(f));
    }
    for (int q = 0; q < 2; ++q) db->AddQuery(u"qryRace" + NumberText(q)).AddField(u"lngId");
    auto engine = std::make_shared<testkit::MemoryEngine>(db);
    const Text dbPath = Utf8ToText(dir + "/app.mdb");

    for (int run = 1; run <= runs; ++run) {
        MorvaneServices services;
        services.Engine = engine;
        services.Clock = std::make_shared<testkit::FixedClock>(tag, NumberText(run));
        CDbMorvane generator(std::move(services));
        int error = -1;
        if (generator.Init(dbPath, Utf8ToText(dir + "/modDbTblDefs.bas"), Utf8ToText(dir + "/modDbQryDefs.bas"),
                           false)) {
            generator.Run();
            error = generator.LastRunError();
        }
        std::printf("run %d error %d\n", run, error);
    }
    return 0;
}
