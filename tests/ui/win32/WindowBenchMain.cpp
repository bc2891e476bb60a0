// ui_win32_bench [REPS]: a Run through the real Win32 window (the list filled, as the user sees
// it) against the generator run by itself, on an in-memory database of the synthetic 1x shape
// (2,000 tables of 30 columns, 500 of them type tables of 1,000 records; 2,000 queries of 15
// fields and 2 parameters).
// ui_win32_bench REPS FILE [CANCELS]: the window on FILE with the real reader against
// morvane-gen.exe (beside this program) run on FILE, turn by turn; then Cancel clicked at random
// moments of CANCELS runs (default 20), from the click to the return of Run.
// Prints the medians and their ratio. Not a test: run by scripts/win32-bench.sh under Wine.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "Win32TestSupport.h"
#include "diagnostics/modDbgTraceIf.h"
#include "diagnostics/modToolDbg.h"
#include "platform/ProgramPath.h"
#include "generator/CDbMorvane.h"
#include "jet/engine/JetSchemaEngine.h"
#include "ui/frmMorvane.h"
#include "ui/win32/Win32Text.h"

using namespace morvane;

namespace {

std::shared_ptr<testkit::MemoryDatabase> Synthetic1x() {
    auto db = std::make_shared<testkit::MemoryDatabase>();
    for (int t = 0; t < 2000; ++t) {
        auto& table = db->AddTable(u"tblSynthetic" + NumberText(t));
        // Every fourth table, t = 0, 4, 8 up to 1996, becomes a type table, which gives 500 of the
        // 2,000.
        const bool typeTable = t % 4 == 0;
        if (typeTable) table.Describe(u"TypeTable of synthetic values");
        table.AddField(u"lngId");
        table.AddField(u"strType");
        // Columns 2 to 29 add 28 fields to the two named above, 30 in all.
        for (int c = 2; c < 30; ++c) table.AddField(u"strColumn" + NumberText(c));
        if (!typeTable) continue;
        for (int r = 1; r <= 1000; ++r) {
            std::vector<Variant> values{r, u"Value " + NumberText(r)};
            // A record sets the first two values; the resize adds 28 default ones so that it has
            // as many values as the table has fields.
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

// Takes a copy, because sorting the caller's list would break its use of back() as the latest
// turn. An even count gives the upper of the two middle values: with 4 values, index 2, the third
// smallest. The list must not be empty, which main ensures by running at least one turn.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const auto index = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(index, v.size() - 1)];
}

double Seconds(const FILETIME& time) {
    return static_cast<double>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime) * 1e-7;
}

// User and kernel time of the calling thread so far.
double ThreadCpuSeconds() {
    FILETIME created{}, exited{}, kernel{}, user{};
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    return Seconds(kernel) + Seconds(user);
}

// morvane-gen.exe run quietly on database, writing into directory; false when it failed.
bool RunGenerator(const Text& database, const Text& directory) {
    const Text program = platform::JoinPath(platform::ProgramDirectory(), u"morvane-gen.exe");
    // All three paths are quoted so that spaces in them do not split an argument. A path must not
    // end in a backslash, since that would escape the closing quote; see WithoutFinalSeparator.
    Text line = u"\"" + program + u"\" -q \"" + database + u"\" \"" + directory + u"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // With no application name given, Windows takes the program from the first quoted part of the
    // line. CreateProcessW may write into that buffer, so it gets the data of a local, modifiable
    // string.
    if (!CreateProcessW(nullptr, reinterpret_cast<wchar_t*>(line.data()), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return false;
    }
    // Waits without a time limit, so the caller's clock covers the whole life of the process, its
    // start included.
    WaitForSingleObject(process.hProcess, INFINITE);
    // Starting at 1 makes a failed exit code query count as a failed run.
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    // Both handles belong to the caller after a successful start, and a bench of many turns would
    // pile them up if they stayed open.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return status == 0;
}

// Removes every trailing backslash, e.g. "C:\out\" becomes "C:\out", so that the quote
// RunGenerator puts after the path still closes the argument.
Text WithoutFinalSeparator(Text path) {
    while (!path.empty() && path.back() == u'\\') path.pop_back();
    return path;
}

// The moment of the Cancel click and the button it clicks; the click is a thread timer's, served
// by the window's pump during the run as a person's click would be.
std::chrono::steady_clock::time_point gClicked;
HWND gCancel = nullptr;

void CALLBACK ClickCancel(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    gClicked = std::chrono::steady_clock::now();
    SendMessageW(gCancel, BM_CLICK, 0, 0);
}

// Cancel clicked at random moments within a run's length (at most 10 s in): the time from the
// click to the return of Run, its median and 95th percentile; for reference also from the moment
// the timer was due, which adds the time the click waited in the queue for the window to ask.
int CancelRuns(const std::shared_ptr<JetSchemaEngine>& engine, const Text& file, double runSeconds, int cancels) {
    std::mt19937 random(8);
    std::uniform_real_distribution<double> moment(0.05, std::clamp(runSeconds * 0.9, 0.1, 10.0));
    std::vector<double> latencies;
    std::vector<double> fromDue;
    for (int i = 0; i < cancels; ++i) {
        testkit::Win32Window w(engine, "stand-in");
        w.Choose(file);
        gClicked = {};
        gCancel = w.Get(WindowControl::cmdCancel);
        const auto delay = std::chrono::milliseconds(static_cast<int>(moment(random) * 1000));
        const auto due = std::chrono::steady_clock::now() + delay;
        const UINT_PTR timer = SetTimer(nullptr, 0, static_cast<UINT>(delay.count()), &ClickCancel);
        w.Click(WindowControl::cmdRun);
        const auto returned = std::chrono::steady_clock::now();
        KillTimer(nullptr, timer);
        if (gClicked == std::chrono::steady_clock::time_point{}) continue;  // the run ended before the click
        latencies.push_back(Seconds(returned - gClicked) * 1000);
        fromDue.push_back(Seconds(returned - due) * 1000);
    }
    if (latencies.empty()) {
        std::printf("cancel: no click fell inside a run\n");
        return EXIT_FAILURE;
    }
    const double p95 = Percentile(latencies, 0.95);
    std::printf(
        "cancel click to the return of Run over %zu runs: median %.1f ms, p95 %.1f ms, max %.1f ms  (target p95 <= 50: "
        "%s)\n",
        latencies.size(), Percentile(latencies, 0.5), p95, *std::max_element(latencies.begin(), latencies.end()),
        p95 <= 50 ? "met" : "MISSED");
    std::printf("for reference, from the moment the click was due: median %.1f ms, p95 %.1f ms\n",
                Percentile(fromDue, 0.5), Percentile(fromDue, 0.95));
    return EXIT_SUCCESS;
}

int RealFile(int reps, const Text& file, int cancels) {
    const auto engine = std::make_shared<JetSchemaEngine>();
    std::vector<double> window;
    std::vector<double> windowCpu;
    std::vector<double> alone;
    std::size_t lines = 0;
    for (int rep = 0; rep < reps; ++rep) {
        {
            testkit::Win32Window w(engine, "stand-in");
            w.Choose(file);
            const double cpu = ThreadCpuSeconds();
            const auto start = std::chrono::steady_clock::now();
            w.Click(WindowControl::cmdRun);
            window.push_back(Seconds(std::chrono::steady_clock::now() - start));
            windowCpu.push_back(ThreadCpuSeconds() - cpu);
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
        std::printf("turn %d: window %.3f s (%zu lines; CPU %.3f s its thread), morvane-gen.exe %.3f s\n", rep + 1,
                    window.back(), lines, windowCpu.back(), alone.back());
        std::fflush(stdout);
    }
    const double ratio = Median(window) / Median(alone);
    std::printf("median: window %.3f s, morvane-gen.exe %.3f s, ratio %.2f (target <= 1.2: %s)\n", Median(window),
                Median(alone), ratio, ratio <= 1.2 ? "met" : "MISSED");
    return CancelRuns(engine, file, Median(window), cancels);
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
        return RealFile(reps, file, argc > 3 ? std::max(1, std::atoi(argv[3])) : 20);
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
    std::printf("median: window %.3f s, generator alone %.3f s, ratio %.2f (target <= 1.2: %s)\n", Median(window),
                Median(alone), ratio, ratio <= 1.2 ? "met" : "MISSED");
    std::printf("for reference: generator reporting to a plain list %.3f s, window / that %.2f\n", Median(reporting),
                Median(window) / Median(reporting));
    return EXIT_SUCCESS;
}
