// morvane-bench-window FILE [REPS [CANCELS]]: the window against the command line, offscreen.
//
// (1) A whole run through the window with its list filled, against morvane-gen on the same
//     file as a process, in turns; the medians and their ratio (target <= 1.2). After each run
//     the window serves its events before the command line's turn, as it would between a
//     person's runs (it lets go of the finished run's database then).
// (2) Cancel clicked at random moments of runs: the time from the click to the return of the
//     Run click, its median and 95th percentile (target <= 50 ms).
//
// The output directories are made beside FILE, not in the system's temporary directory: the
// window's directory list watches every directory on the way to the one it shows, and a shared
// /tmp, where other programs create and remove files all the time, would have the window
// re-reading it during the runs.
#include <sys/resource.h>
#include <sys/wait.h>
#include <spawn.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "jet/engine/JetSchemaEngine.h"
#include "ui/qt/CDirList.h"
#include "ui/qt/frmMorvaneQt.h"
#include "ui/qt/modMain.h"

extern char** environ;

using namespace morvane;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// CPU seconds of the calling thread or of the whole process so far.
double CpuSeconds(clockid_t clock) {
    timespec t{};
    ::clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
double TimevalSeconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const auto index = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(index, v.size() - 1)];
}

std::filesystem::path gOutputParent;  // the directory of the database file

std::string MakeTempDir() {
    std::string pattern = (gOutputParent / "morvane-bench-window-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

struct Timing {
    double Wall = 0;
    double Cpu = 0;  // user and system time of the process (the command line), of the window's thread
};

// morvane-gen -q FILE DIR as a process; its wall and CPU time.
Timing CommandLineRun(const std::string& program, const std::string& file) {
    const std::string dir = MakeTempDir();
    std::vector<std::string> argv = {program, "-q", file, dir};
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    const auto t0 = Clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        throw std::runtime_error("cannot start " + program);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    const auto t1 = Clock::now();
    std::filesystem::remove_all(dir);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("morvane-gen failed");
    return {Seconds(t0, t1), TimevalSeconds(usage.ru_utime) + TimevalSeconds(usage.ru_stime)};
}

struct WindowRun {
    double Seconds = 0;
    double ThreadCpu = 0;   // the window's thread
    double ProcessCpu = 0;  // all its threads
    qsizetype Lines = 0;
};

// The window after a run, idle as it is between a person's runs: it serves what it left for
// then (the finished run's database is let go there).
void Idle() { QCoreApplication::processEvents(QEventLoop::AllEvents, 100); }

// What choosing the file with Open and the directory in the list leaves behind.
void Choose(frmMorvaneQt& window, const std::string& file, const std::string& dir) {
    window.Dir->SetPath(QString::fromStdString(dir));
    gDbPath = Utf8ToText(file);
    window.txtDb->setText(QString::fromStdString(file));
    window.cmdRun->setEnabled(true);
}

WindowRun RunInWindow(frmMorvaneQt& window, const std::string& file) {
    const std::string dir = MakeTempDir();
    Choose(window, file, dir);
    const double thread0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const double process0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const auto t0 = Clock::now();
    window.cmdRun->click();
    const auto t1 = Clock::now();
    WindowRun run{Seconds(t0, t1), CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - thread0,
                  CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process0, window.InfoLines().size()};
    Idle();
    std::filesystem::remove_all(dir);
    return run;
}

// The window's runs against the command line's, in turns: the medians of their wall times.
struct RunMedians {
    double Window = 0;
    double CommandLine = 0;
};

RunMedians TimeRuns(frmMorvaneQt& window, const std::string& file, const std::string& cli, int reps) {
    std::vector<double> windowTimes, cliTimes, windowCpu, cliCpu;
    qsizetype lines = 0;
    for (int i = 0; i < reps; ++i) {
        const auto w = RunInWindow(window, file);
        windowTimes.push_back(w.Seconds);
        windowCpu.push_back(w.ThreadCpu);
        lines = w.Lines;
        const Timing c = CommandLineRun(cli, file);
        cliTimes.push_back(c.Wall);
        cliCpu.push_back(c.Cpu);
        std::printf(
            "  turn %d: window %.3f s (%lld list lines; CPU %.3f s its thread, %.3f s all), command line %.3f s "
            "(CPU %.3f s)\n",
            i + 1, w.Seconds, static_cast<long long>(w.Lines), w.ThreadCpu, w.ProcessCpu, c.Wall, c.Cpu);
        std::fflush(stdout);
    }
    const double wm = Percentile(windowTimes, 0.5), cm = Percentile(cliTimes, 0.5);
    std::printf(
        "window run with the list filled (%lld lines) %.3f s, command line %.3f s: ratio %.2f  (target <= 1.2: "
        "%s)\n",
        static_cast<long long>(lines), wm, cm, wm / cm, wm / cm <= 1.2 ? "met" : "MISSED");
    std::printf("  for reference, CPU time: the window's thread %.3f s, the command line %.3f s: ratio %.2f\n",
                Percentile(windowCpu, 0.5), Percentile(cliCpu, 0.5),
                Percentile(windowCpu, 0.5) / Percentile(cliCpu, 0.5));
    return {wm, cm};
}

// Cancel clicked at random moments within a run's length (runLength): the milliseconds from
// each click to the return of Run, for the runs the click fell into.
std::vector<double> CancelLatencies(frmMorvaneQt& window, const std::string& file, int cancels, double runLength) {
    std::mt19937 random(8);
    // Within the table walk and the query walk alike, at most 10 s in, to keep the run short.
    std::uniform_real_distribution<double> moment(0.05, std::clamp(runLength * 0.9, 0.1, 10.0));
    std::vector<double> latencies;
    for (int i = 0; i < cancels; ++i) {
        Clock::time_point clicked{};
        const int delayMs = static_cast<int>(moment(random) * 1000);
        QTimer::singleShot(delayMs, &window, [&] {
            clicked = Clock::now();
            window.cmdCancel->click();
        });
        const std::string dir = MakeTempDir();
        Choose(window, file, dir);
        window.cmdRun->click();
        const auto returned = Clock::now();
        Idle();
        std::filesystem::remove_all(dir);
        if (clicked == Clock::time_point{}) continue;  // the run ended before the click
        latencies.push_back(Seconds(clicked, returned) * 1000);
    }
    return latencies;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: morvane-bench-window FILE [REPS [CANCELS]]\n");
        return 2;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const std::string file = argv[1];
    gOutputParent = std::filesystem::absolute(file).parent_path();
    const int reps = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const int cancels = argc > 3 ? std::max(1, std::atoi(argv[3])) : 20;
    const std::string cli = (std::filesystem::path(argv[0]).parent_path() / "morvane-gen").string();

    MorvaneQtServices services;
    services.Engine = std::make_shared<JetSchemaEngine>();
    frmMorvaneQt window(services);
    window.show();
    QApplication::processEvents();

    try {
        const RunMedians runs = TimeRuns(window, file, cli, reps);
        const std::vector<double> latencies = CancelLatencies(window, file, cancels, runs.Window);
        if (latencies.empty()) {
            std::printf("cancel: no click fell inside a run\n");
            return 1;
        }
        const double p95 = Percentile(latencies, 0.95);
        std::printf(
            "cancel click to the return of Run over %zu runs: median %.1f ms, p95 %.1f ms, max %.1f ms  (target p95 <= "
            "50: %s)\n",
            latencies.size(), Percentile(latencies, 0.5), p95, *std::max_element(latencies.begin(), latencies.end()),
            p95 <= 50 ? "met" : "MISSED");
        return (runs.Window / runs.CommandLine <= 1.2 && p95 <= 50) ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "morvane-bench-window: %s\n", e.what());
        return 1;
    }
}
