#pragma once
// The main window's behaviour, without a toolkit: pick a database (Open), pick the output
// directory (directory list), start a run (Run) and stop it (Cancel). It drives one generator at
// a time, receives its two events, answers its Abort/Retry/Ignore question and shows what it
// reports in the message list, and the run's progress and outcome in the status area. A view
// (IMorvaneView) shows the controls and forwards their events to the handlers below.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "generator/CDbMorvane.h"
#include "generator/MorvaneHost.h"
#include "generator/RunOutcome.h"
#include "ui/IMorvaneView.h"
#include "ui/InfoLines.h"
#include "ui/ProjectSettings.h"

namespace morvane {

class ILog;

// The database file chosen in the main window; empty at start. It belongs to the start-up
// module, so that it outlives any one window; only the window's Open and Run handlers use it.
extern Text gDbPath;

// What the window builds its generators with.
struct MorvaneWindowServices {
    std::shared_ptr<ISchemaEngine> Engine;  // required for a run
    std::shared_ptr<IFileSystem> Files;     // unset: the real file system
    std::shared_ptr<IClock> Clock;          // unset: the system clock
    // Reads morvane.ini beside the database before every run; unset: from this machine's disk.
    SettingsFileReader ReadSettingsFile;
    // Writes it when the prefixes dialog saves; unset: to this machine's disk.
    SettingsFileWriter WriteSettingsFile;
    // Where the log file is, for the About box; empty: none.
    Text LogPath;
    // A monotonic clock in milliseconds. When set, the generator's yields during a run serve the
    // view's events at most once per YieldIntervalMs, and show the lines and the progress
    // gathered since at most once per FrameIntervalMs: the generator asks after every table and
    // query field line, thousands of times a second, far more often than anyone can see or
    // click, and every showing costs the view a repaint. The progress bar is shown at most once
    // per ProgressIntervalMs (in a frame that shows the lines): its count moves with every table,
    // faster than anyone reads it, and a styled bar costs far more to paint than the lines added
    // below the list's view (Qt's raster engine hands its fills to the thread pool and waits
    // for it, which on a loaded machine costs a wait for a free processor per fill). Unset: every
    // yield is served and shows what it has.
    std::function<std::int64_t()> MonotonicMs;
    std::int64_t YieldIntervalMs = 10;
    std::int64_t FrameIntervalMs = 16;
    std::int64_t ProgressIntervalMs = 100;
};

// This machine's monotonic clock in milliseconds, the views' MonotonicMs.
[[nodiscard]] std::int64_t SteadyClockMs();
// The services with SteadyClockMs where no clock is set.
template <class Services>
[[nodiscard]] Services WithSteadyClock(Services services) {
    if (!services.MonotonicMs) services.MonotonicMs = SteadyClockMs;
    return services;
}

class frmMorvane final : public IMorvaneEvents, public IPrompt, public IProgressSink {
public:
    frmMorvane(IMorvaneView& view, MorvaneWindowServices services);
    ~frmMorvane() override;
    frmMorvane(const frmMorvane&) = delete;
    frmMorvane& operator=(const frmMorvane&) = delete;

    // Handlers, called by the view.
    void Form_Load();
    // Unless the window is minimised.
    void Form_Resize(bool minimised);
    // Asked before the window closes: false keeps it open. During a run the close waits: the
    // run is cancelled and the window closes once it has returned.
    [[nodiscard]] bool Form_QueryUnload();
    void Dir_Change();
    void cmdOpen_Click();
    void cmdRun_Click();
    void cmdCancel_Click();
    // The path box was edited (typed, pasted, or set by Open): the path shown is the database.
    void txtDb_Change(const Text& text);
    // The prefixes dialog for the chosen database, saved in morvane.ini beside it.
    void cmdPrefixes_Click();
    void cmdAbout_Click();

    // The generator's events.
    void m_Morvane_checkCancel(bool& vCancel);
    void m_Morvane_Report(const Text& vInfo);

    // Shows the file dialog. vFileType picks the filter (1 to 6, else none); vMode 1 opens, 2
    // saves (preset with vDefaultFileName), any other value shows nothing. Returns the chosen
    // file's full path, or empty text when the dialog was cancelled or anything failed.
    Text SelectFile(std::int32_t vFileType, const Text& vTitle, std::int32_t vMode, const Text& vInitDirectory,
                    const Text& vDefaultFileName);

    // The locked-file question: Abort, Retry, Ignore, critical icon.
    int AbortRetryIgnore(const Text& message, const Text& title) override;

    // The layout routine's pass over the view.
    void ArrangeControls();

    // Shows the lines reported and the progress since the last yield, then serves pending events.
    void ProcessPendingEvents();
    // The generator's yield during a run: nothing when the last one served was less than the
    // yield interval ago; else the lines when the last showing was a frame ago and the progress
    // when its last showing was a progress interval ago (none after Cancel: the end of the run
    // shows them), and the events (see MorvaneWindowServices::MonotonicMs).
    void RunYield();
    // Only shows the lines reported since the last yield.
    void FlushInfoLines();

    // The window's state, for the views and tests.
    [[nodiscard]] const Text& TargetDir() const noexcept { return mTargetDir; }
    [[nodiscard]] bool CancelRequested() const noexcept { return mCancel; }
    [[nodiscard]] bool RunInProgress() const noexcept { return mRunDepth > 0; }
    // Lets go of the finished run's database and names, which the generator holds until then;
    // the generator and its outcome stay. The view calls it once Run has returned and the window
    // is idle, so that neither the end of a run nor the next Run waits for it. During a run it
    // does nothing.
    void ReleaseFinishedRun();
    [[nodiscard]] const CDbMorvane* Generator() const noexcept { return m_Morvane.get(); }
    [[nodiscard]] std::int32_t ArrangeBusy() const noexcept { return mArrangeBusy; }
    // The dialog's file name: the last choice, which the next dialog starts with.
    [[nodiscard]] const Text& DialogFileName() const noexcept { return mDialogFileName; }
    // The settings of the latest Run click (the prefixes from morvane.ini, or why it did not run).
    [[nodiscard]] const WindowRunSettings& RunSettings() const noexcept { return mRunSettings; }
    // The status and list line of a Run whose password dialog was cancelled.
    [[nodiscard]] static Text NoPasswordText(const Text& dbPath);

    [[nodiscard]] static Text FileFilter(std::int32_t vFileType);
    [[nodiscard]] static Text FileDefaultExt(std::int32_t vFileType);
    // The module file in a directory: the directory, the separator ("/", a backslash on
    // Windows), the file name; nothing is added or removed, so a directory ending in a
    // separator gives two in a row.
    [[nodiscard]] static Text ModulePath(const Text& directory, const Text& fileName);

private:
    class LogListener;

    // IMorvaneEvents, forwarded to the handlers.
    void checkCancel(bool& vCancel) override { m_Morvane_checkCancel(vCancel); }
    void Report(const Text& vInfo) override { m_Morvane_Report(vInfo); }
    void ReportView(TextView vInfo) override { mPendingLines.AppendReport(vInfo); }
    // IProgressSink: the status area's progress bar.
    void Progress(const RunProgress& progress) override;
    void AppendErrorTrace(const Text& line);
    // Makes the run's generator and opens the database with it; a database that refuses to
    // open without its password asks for it in the view's dialog, and a new generator opens it
    // again, until it opens, fails otherwise or the user cancels (frmMorvanePassword.cpp).
    bool InitGenerator(const MorvaneServices& services, const Text& dbPath, const Text& tblDefsPath,
                       const Text& qryDefsPath);
    void FlushProgress();
    void EndRun();
    void DatabaseChosen(const Text& path);
    void ShowNotice(const Text& line);

    IMorvaneView& mView;
    MorvaneWindowServices mServices;
    bool mCancel = false;
    Text mTargetDir;
    std::unique_ptr<CDbMorvane> m_Morvane;
    WindowRunSettings mRunSettings;
    bool mPasswordCancelled = false;  // the latest Run's password dialog was cancelled
    std::int32_t mArrangeBusy = 0;

    // What the window remembers of the dialog between calls: its file name.
    Text mDialogFileName;
    // Lines reported since the last yield, and the progress not shown yet.
    InfoLines mPendingLines;
    RunProgress mPendingProgress;
    bool mProgressPending = false;
    std::int64_t mLastYieldMs = 0;
    std::int64_t mLastFrameMs = 0;
    std::int64_t mLastProgressMs = 0;
    bool mYieldedInRun = false;
    // How many Run handlers are on the call stack, and whether a close waits for the run.
    int mRunDepth = 0;
    bool mCloseAfterRun = false;
    // The directory list follows the chosen database's folder (the program's own folder was no
    // place to write), until the user picks a directory; mSettingDir: the logic moves it now.
    bool mFollowDatabase = false;
    bool mSettingDir = false;
    std::shared_ptr<ILog> mLogListener;
};

}  // namespace morvane
