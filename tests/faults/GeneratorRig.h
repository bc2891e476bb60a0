#pragma once
// A generator over an in-memory database writing real files into a directory, with recording
// events and traces: the common set-up of the fault tests.

#include <fstream>
#include <memory>
#include <string>

#include "generator/CDbMorvane.h"
#include "support/FaultyFileSystem.h"
#include "support/HostDoubles.h"
#include "support/MemorySchema.h"
#include "support/RecordingDebug.h"
#include "text/modTool.h"

namespace morvane::faults {

struct GeneratorRig {
    explicit GeneratorRig(std::string directory, std::shared_ptr<IFileSystem> files = RealFileSystem())
        : dir(std::move(directory)), files(std::make_shared<testkit::FaultyFileSystem>(std::move(files))) {}

    std::string dir;
    std::shared_ptr<testkit::MemoryDatabase> db = std::make_shared<testkit::MemoryDatabase>();
    std::shared_ptr<testkit::MemoryEngine> engine = std::make_shared<testkit::MemoryEngine>(db);
    std::shared_ptr<testkit::FaultyFileSystem> files;
    std::shared_ptr<testkit::FixedClock> clock = std::make_shared<testkit::FixedClock>();
    testkit::ScriptedPrompt prompt;
    testkit::RecordingEvents events;

    [[nodiscard]] Text Path(const std::string& name) const { return Utf8ToText(dir + "/" + name); }

    // A generator with Init done (the in-memory engine opens any existing file: app.mdb).
    std::unique_ptr<CDbMorvane> Make(bool raiseInfo = false) {
        const std::string dbPath = dir + "/app.mdb";
        if (!FileExists(Utf8ToText(dbPath))) std::ofstream(dbPath) << "stand-in";
        MorvaneServices s;
        s.Engine = engine;
        s.Files = files;
        s.Clock = clock;
        s.Prompt = &prompt;
        auto g = std::make_unique<CDbMorvane>(std::move(s));
        g->SetEvents(&events);
        if (!g->Init(Utf8ToText(dbPath), Path("modDbTblDefs.bas"), Path("modDbQryDefs.bas"), raiseInfo)) return nullptr;
        return g;
    }
};

}  // namespace morvane::faults
