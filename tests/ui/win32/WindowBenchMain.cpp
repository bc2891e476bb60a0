// ui_win32_bench [REPS]: a Run through the real Win32 window (the list filled, as the user sees
// it) against the generator run by itself, on an in-memory database of the synthetic 1x shape
// (2,000 tables of 30 columns, 500 of them type tables of 1,000 records; 2,000 queries of 15
// fields and 2 parameters).
// ui_win32_bench REPS FILE: the window on FILE with the real reader against morvane-gen.exe
// (beside this program) run on FILE, turn by turn.
// Prints the medians and their ratio. Not a test: run by scripts/win32-bench.sh under Wine.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Win32TestSupport.h"
#include "diagnostics/modDbgTraceIf.h"
#include "diagnostics/modToolDbg.h"
#include "platform/ProgramPath.h"
#include "generator/CDbMorvane.h"
#include "jet/JetSchemaEngine.h"
#include "ui/frmMorvane.h"
#include "ui/win32/Win32Text.h"

using namespace morvane;

namespace {

std::shared_ptr<testkit::MemoryDatabase> Synthetic1x() {
    auto db = std::make_shared<testkit::MemoryDatabase>();
    for (int t = 0; t < 2000; ++t) {
        auto& table = db->AddTable(u"tblSynthetic" + NumberText(t));
        const bool typeTable = t % 4 == 0;
        if (typeTable) table.Describe(u"TypeTable of synthetic values");
        table.AddField(u"lngId");
        table.AddField(u"strType");
        for (int c = 2; c < 30; ++c) table.AddField(u"strColumn" + NumberText(c));
        if (!typeTable) continue;
        for (int r = 1; r <= 1000; ++r) {
            std::vector<Variant> values{r, u"Value " + NumberText(r)};
            values.resize(30);
            table.AddRecord(std::move(values));
        }
    }
    for (int q = 0; q < 2000; ++q) {
        auto& query = db->AddQuery(u"qrySynthetic" + NumberText(q));
        for (int f = 0; f < 15; ++f) query.AddField(u"fldResult" + NumberText(f));
        query.AddParameter(u"[From]");
        query.AddParameter(u"[To]");
    }
    return db;
}

// Keeps the reported lines, as a window without a toolkit would.
class KeepLines final : public IMorvaneEvents {
public:
    void checkCancel(bool& vCancel) override { vCancel = false; }
    void Report(const Text& vInfo) override { Lines.AppendReport(vInfo); }
    InfoLines Lines;
};

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// morvane-gen.exe run quietly on database, writing into directory; false when it failed.
bool RunGenerator(const Text& database, const Text& directory) {
    const Text program = platform::JoinPath(platform::ProgramDirectory(), u"morvane-gen.exe");
    Text line = u"\"" + program + u"\" -q \"" + database + u"\" \"" + directory + u"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, reinterpret_cast<wchar_t*>(line.data()), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return false;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return status == 0;
}

Text WithoutFinalSeparator(Text path) {
    while (!path.empty() && path.back() == u'\\') path.pop_back();
    return path;
}

int RealFile(int reps, const Text& file) {
    const auto engine = std::make_shared<JetSchemaEngine>();
    std::vector<double> window;
    std::vector<double> alone;
    std::size_t lines = 0;
    for (int rep = 0; rep < reps; ++rep) {
        {
            testkit::Win32Window w(engine, "stand-in");
            w.Choose(file);
            const auto start = std::chrono::steady_clock::now();
            w.Click(WindowControl::cmdRun);
            window.push_back(Seconds(std::chrono::steady_clock::now() - start));
            lines = static_cast<std::size_t>(SendMessageW(w.Get(WindowControl::lstInfo), LB_GETCOUNT, 0, 0));
            if (w.Tbl().empty() || w.Qry().empty()) {
                std::fprintf(stderr, "the window wrote no modules: %s\n",
                             TextToUtf8(w.Text_(WindowControl::Status)).c_str());
                return EXIT_FAILURE;
            }
        }
        {
            testkit::TempDir dir;
            const auto start = std::chrono::steady_clock::now();
            const bool ran = RunGenerator(file, WithoutFinalSeparator(dir.Path("")));
            alone.push_back(Seconds(std::chrono::steady_clock::now() - start));
            if (!ran || dir.ReadFile("modDbTblDefs.bas").empty()) {
                std::fprintf(stderr, "morvane-gen.exe failed\n");
                return EXIT_FAILURE;
            }
        }
        std::printf("turn %d: window %.3f s (%zu lines), morvane-gen.exe %.3f s\n", rep + 1, window.back(), lines,
                    alone.back());
        std::fflush(stdout);
    }
    const double ratio = Median(window) / Median(alone);
    std::printf("median: window %.3f s, morvane-gen.exe %.3f s, ratio %.2f (target <= 1.5: %s)\n", Median(window),
                Median(alone), ratio, ratio <= 1.5 ? "met" : "MISSED");
    return EXIT_SUCCESS;
}

}  // namespace

int main(int argc, char** argv) {
    const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    InitLogs();
    DbgInit(CreateDefaultDebug(), u"ui_win32_bench", false, false);
    if (argc > 2) {
        int count = 0;
        wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
        const Text file = count > 2 ? win32::FromWide(wide[2]) : Text();
        LocalFree(wide);
        return RealFile(reps, file);
    }
    const auto db = Synthetic1x();
    std::vector<double> window;
    std::vector<double> alone;
    std::vector<double> reporting;
    std::size_t lines = 0;
    for (int rep = 0; rep < reps; ++rep) {
        {
            testkit::Win32Window w(db);
            w.ChooseDb();
            const auto start = std::chrono::steady_clock::now();
            w.Click(WindowControl::cmdRun);
            window.push_back(Seconds(std::chrono::steady_clock::now() - start));
            lines = static_cast<std::size_t>(SendMessageW(w.Get(WindowControl::lstInfo), LB_GETCOUNT, 0, 0));
        }
        {
            testkit::TempDir dir;
            dir.WriteFile("db.mdb", "stand-in");
            MorvaneServices services;
            services.Engine = std::make_shared<testkit::MemoryEngine>(db);
            const auto start = std::chrono::steady_clock::now();
            CDbMorvane generator(std::move(services));
            if (generator.Init(dir.Path("db.mdb"), dir.Path("modDbTblDefs.bas"), dir.Path("modDbQryDefs.bas"), false)) {
                generator.Run();
            }
            alone.push_back(Seconds(std::chrono::steady_clock::now() - start));
        }
        {
            testkit::TempDir dir;
            dir.WriteFile("db.mdb", "stand-in");
            MorvaneServices services;
            services.Engine = std::make_shared<testkit::MemoryEngine>(db);
            KeepLines keep;
            const auto start = std::chrono::steady_clock::now();
            CDbMorvane generator(std::move(services));
            generator.SetEvents(&keep);
            if (generator.Init(dir.Path("db.mdb"), dir.Path("modDbTblDefs.bas"), dir.Path("modDbQryDefs.bas"), true)) {
                generator.Run();
            }
            reporting.push_back(Seconds(std::chrono::steady_clock::now() - start));
        }
        std::printf(
            "turn %d: window %.3f s (%zu lines), generator alone %.3f s, generator reporting its lines to a "
            "plain list %.3f s\n",
            rep + 1, window.back(), lines, alone.back(), reporting.back());
        std::fflush(stdout);
    }
    const double ratio = Median(window) / Median(alone);
    std::printf("median: window %.3f s, generator alone %.3f s, ratio %.2f (target <= 1.5: %s)\n", Median(window),
                Median(alone), ratio, ratio <= 1.5 ? "met" : "MISSED");
    std::printf("for reference: generator reporting to a plain list %.3f s, window / that %.2f\n", Median(reporting),
                Median(window) / Median(reporting));
    return EXIT_SUCCESS;
}
