#pragma once
// A generator wired to test doubles: an in-memory database, the real file system behind a
// fault injector in a temporary directory, a fixed clock, a scripted prompt, recording events
// and a recording trace object.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "generator/CDbMorvane.h"
#include "support/FaultyFileSystem.h"
#include "support/HostDoubles.h"
#include "support/MemorySchema.h"
#include "support/RecordingDebug.h"
#include "support/TempDir.h"
#include "text/cStringBuffer.h"

namespace morvane {

// Reaches the generator's private routines that the unit tests call: the run's and a module's
// start, the header, the naming of constants, the type tables and the table and query blocks,
// which depend on its state (the prefix tables, the names of the run and of the module, the
// clock) or on its traces.
class CDbMorvaneTestAccess {
public:
    static void BeginRun(CDbMorvane& g) { g.mUsedNames = std::make_unique<Dictionary>(); }
    static void BeginModule(CDbMorvane& g) { g.mModuleNames.Clear(); }
    static Text WriteHeader(CDbMorvane& g, const Text& p) { return g.WriteHeader(p).Result(); }
    static Dictionary& UsedNames(CDbMorvane& g) { return g.UsedNames(); }
    static Text TableConstHead(CDbMorvane& g, const Text& s) { return g.TableConstHead(s); }
    static Text FieldConstLine(CDbMorvane& g, const Text& p, const Text& f) { return g.FieldConstLine(p, f); }
    static Text ParamConstLine(CDbMorvane& g, const Text& p, const Text& f) { return g.ParamConstLine(p, f); }
    static bool HasKnownPrefix(CDbMorvane& g, const Text& n) { return g.HasKnownPrefix(n, g.mTblPrefixes); }
    static bool IsTypeTable(CDbMorvane& g, ITableDef& t) { return g.IsTypeTable(t); }
    static Text WriteTableDef(CDbMorvane& g, ITableDef& t) { return g.writeTableDef(t).Result(); }
    static Text WriteTypeEnum(CDbMorvane& g, ITableDef& t) { return g.writeTypeEnum(t).Result(); }
    static Text WriteQueryDef(CDbMorvane& g, IQueryDef& q) { return g.writeQueryDef(q).Result(); }
    static void ReadTypeRecord(CDbMorvane& g, IRecordset& r, Text& id, Text& name) { g.ReadTypeRecord(r, id, name); }
};

namespace testkit {

inline Text Crlf(std::initializer_list<const char16_t*> lines) {
    Text out;
    for (const auto* l : lines) {
        out += l;
        out += u"\r\n";
    }
    return out;
}

struct Harness {
    TempDir dir;
    std::shared_ptr<MemoryDatabase> db = std::make_shared<MemoryDatabase>();
    std::shared_ptr<MemoryEngine> engine = std::make_shared<MemoryEngine>(db);
    std::shared_ptr<FaultyFileSystem> files = std::make_shared<FaultyFileSystem>(RealFileSystem());
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>();
    ScriptedPrompt prompt;
    RecordingEvents events;
    RecordingProgress progress;
    ScopedRecordingDebug debug;
    int yields = 0;
    // The services' prefixes for generators made after they are set (empty: the built-in ones).
    std::vector<Text> tablePrefixes;
    std::vector<Text> queryPrefixes;
    std::unique_ptr<CDbMorvane> generator;

    Harness() {
        dir.WriteFile("app.mdb", "not really a database");
        generator = Make();
    }

    std::unique_ptr<CDbMorvane> Make() {
        MorvaneServices s;
        s.Engine = engine;
        s.Files = files;
        s.Clock = clock;
        s.Prompt = &prompt;
        s.ProcessPendingEvents = [this] { ++yields; };
        s.Progress = &progress;
        s.TablePrefixes = tablePrefixes;
        s.QueryPrefixes = queryPrefixes;
        auto g = std::make_unique<CDbMorvane>(std::move(s));
        g->SetEvents(&events);
        return g;
    }

    Text DbPath() const { return dir.Path("app.mdb"); }
    Text TblPath() const { return dir.Path("modDbTblDefs.bas"); }
    Text QryPath() const { return dir.Path("modDbQryDefs.bas"); }

    bool Init(bool raiseInfo = true) { return generator->Init(DbPath(), TblPath(), QryPath(), raiseInfo); }
    // A new generator with these prefixes (the old one is released).
    void UsePrefixes(std::vector<Text> tables, std::vector<Text> queries) {
        tablePrefixes = std::move(tables);
        queryPrefixes = std::move(queries);
        generator = Make();
    }
    void Run(bool raiseInfo = true) {
        ASSERT_TRUE(Init(raiseInfo));
        generator->Run();
    }
    std::string Tbl() const { return dir.ReadFile("modDbTblDefs.bas"); }
    std::string Qry() const { return dir.ReadFile("modDbQryDefs.bas"); }
    // The module's text after its header (the header has 51 lines).
    std::string Body(const std::string& module) const {
        std::size_t pos = 0;
        for (int i = 0; i < 51; ++i) pos = module.find("\r\n", pos) + 2;
        return module.substr(pos);
    }
    Text Header(const Text& path) { return CDbMorvaneTestAccess::WriteHeader(*generator, path); }
};

}  // namespace testkit
}  // namespace morvane
