// The main window's handlers: load, resize, directory change, Open, Run, Cancel, the
// generator's events and its locked-file question, and closing.
#include <utility>

#include "diagnostics/ILog.h"
#include "diagnostics/modDbgTraceIf.h"
#include "diagnostics/modToolDbg.h"
#include "platform/FileSystem.h"
#include "text/modTool.h"
#include "ui/StatusText.h"
#include "ui/frmMorvane.h"

namespace morvane {

namespace {

void RegisterListener(const std::shared_ptr<ILog>& listener) {
    if (gDbg) {
        gDbg->LogRegister(listener);
    } else {
        LogAdd(listener);
    }
}

void UnregisterListener(const std::shared_ptr<ILog>& listener) {
    if (gDbg) {
        gDbg->LogUnregister(listener);
    } else {
        LogRemove(listener);
    }
}

}  // namespace

void frmMorvane::Form_Load() {
    mCancel = false;
    mView.SetEnabled(WindowControl::cmdRun, false);
    mView.SetEnabled(WindowControl::cmdPrefixes, false);
    ArrangeControls();
    mTargetDir = mView.InitialDirectory();
    mFollowDatabase = mView.InitialDirectoryIsStandIn();
    // The list reports its path back through Dir_Change, in its own form.
    mSettingDir = true;
    mView.SetDirPath(mTargetDir);
    mSettingDir = false;
}

void frmMorvane::Form_Resize(bool minimised) {
    if (!minimised) ArrangeControls();
}

bool frmMorvane::Form_QueryUnload() {
    if (mRunDepth == 0) return true;
    // Stop the run as Cancel does; the window closes once Run has returned.
    mCancel = true;
    mCloseAfterRun = true;
    return false;
}

void frmMorvane::Dir_Change() {
    mTargetDir = mView.DirPath();
    if (!mSettingDir) mFollowDatabase = false;  // the user's own choice stays
}

void frmMorvane::cmdOpen_Click() {
    mView.SetFocus(WindowControl::txtDb);
    ProcessPendingEvents();
    const Text path = SelectFile(1, u"Open database", 1, Text(), Text());
    if (path.empty()) return;
    mView.SetText(WindowControl::txtDb, path);
    DatabaseChosen(path);
}

void frmMorvane::txtDb_Change(const Text& text) {
    if (text == gDbPath) return;
    DatabaseChosen(text);
}

void frmMorvane::DatabaseChosen(const Text& path) {
    mView.SetToolTip(WindowControl::txtDb, path);
    gDbPath = path;
    const bool exists = FileExists(gDbPath);
    mView.SetEnabled(WindowControl::cmdRun, exists);
    mView.SetEnabled(WindowControl::cmdPrefixes, exists);
    if (exists && mFollowDatabase && mRunDepth == 0) {
        const auto slash = path.find_last_of(u"/\\");
        if (slash != Text::npos) {
            mSettingDir = true;
            mView.SetDirPath(slash == 0 ? path.substr(0, 1) : path.substr(0, slash));
            mSettingDir = false;
        }
    }
}

void frmMorvane::cmdRun_Click() {
    // The run on the call stack keeps its generator: a second click during it is ignored.
    if (mRunDepth > 0) return;
    ++mRunDepth;
    struct RunScope {
        frmMorvane& Window;
        ~RunScope() { Window.EndRun(); }
    } scope{*this};

    mCancel = false;
    mView.SetEnabled(WindowControl::lstInfo, false);
    mView.ShowProgress(0, 0, Text());
    mProgressPending = false;
    mYieldedInRun = false;

    m_Morvane.reset();
    mPasswordCancelled = false;
    const Text dbPath = gDbPath;
    // The settings that travel with the database; a file that cannot be used stops the run
    // before anything is written with prefixes the user did not mean.
    mRunSettings = ProjectSettingsFor(dbPath, mServices.ReadSettingsFile);
    if (!mRunSettings.Ok()) {
        mPendingLines.Append(u"Not run: " + mRunSettings.Problem);
        return;
    }
    for (const Text& warning : mRunSettings.Warnings) mPendingLines.Append(warning);
    MorvaneServices services;
    services.Engine = mServices.Engine;
    services.Files = mServices.Files;
    services.Clock = mServices.Clock;
    services.Prompt = this;
    services.Progress = this;
    services.ProcessPendingEvents = [this] { RunYield(); };
    services.TablePrefixes = mRunSettings.TablePrefixes;
    services.QueryPrefixes = mRunSettings.QueryPrefixes;
    const Text tblDefsPath = ModulePath(mTargetDir, u"modDbTblDefs.bas");
    const Text qryDefsPath = ModulePath(mTargetDir, u"modDbQryDefs.bas");
    RegisterListener(mLogListener);
    if (InitGenerator(services, dbPath, tblDefsPath, qryDefsPath)) {
        m_Morvane->Run();
    } else {
        mPendingLines.Append(mPasswordCancelled ? NoPasswordText(dbPath) : u"Database could not be opened: " + dbPath);
    }
}

void frmMorvane::EndRun() {
    UnregisterListener(mLogListener);
    if (m_Morvane) {
        // Every module moved aside, also when the run stopped early; one with nothing new in its
        // place says how to put it back.
        const RunOutcome& outcome = m_Morvane->Outcome();
        const std::shared_ptr<IFileSystem> files = mServices.Files ? mServices.Files : RealFileSystem();
        for (const RunBackup& backup : outcome.Backups) {
            mPendingLines.Append(u"Saved " + backup.ModulePath + u" as " + backup.BackupPath);
            if (!StepTest([&] { return files->FileExists(backup.ModulePath); })) {
                mPendingLines.Append(u"Nothing new was written to " + backup.ModulePath + u"; to undo, move " +
                                     backup.BackupPath + u" back to it");
            }
        }
    }
    FlushInfoLines();
    FlushProgress();
    mView.SetEnabled(WindowControl::lstInfo, true);
    Text status;
    if (!mRunSettings.Ok()) {
        status = u"Not run: " + mRunSettings.Problem;
    } else if (mPasswordCancelled && m_Morvane) {
        status = NoPasswordText(m_Morvane->Outcome().FailedPath);
    } else if (m_Morvane) {
        status =
            RunStatusText(m_Morvane->Outcome(), mTargetDir, mRunSettings.TablePrefixes, mRunSettings.QueryPrefixes);
    }
    StatusFit fit;
    fit.Paths = {mTargetDir, gDbPath};
    if (m_Morvane && mRunSettings.Ok()) {
        fit.Paths.push_back(m_Morvane->Outcome().FailedPath);
        fit.Compact = RunStatusCompactText(m_Morvane->Outcome());
    }
    mView.SetStatusFit(fit);
    mView.SetText(WindowControl::Status, status);
    --mRunDepth;
    if (mRunDepth == 0 && mCloseAfterRun) {
        mCloseAfterRun = false;
        mView.CloseWindow();
    }
}

void frmMorvane::ReleaseFinishedRun() {
    if (mRunDepth == 0 && m_Morvane) m_Morvane->CloseDatabase();
}

void frmMorvane::cmdCancel_Click() { mCancel = true; }

void frmMorvane::m_Morvane_checkCancel(bool& vCancel) { vCancel = mCancel; }

void frmMorvane::m_Morvane_Report(const Text& vInfo) { mPendingLines.AppendReport(vInfo); }

void frmMorvane::AppendErrorTrace(const Text& line) { m_Morvane_Report(line); }

// The bar shows the latest progress at the next yield, like the lines.
void frmMorvane::Progress(const RunProgress& progress) {
    mPendingProgress = progress;
    mProgressPending = true;
}

void frmMorvane::FlushProgress() {
    if (!mProgressPending) return;
    mProgressPending = false;
    const ProgressBarState bar = ProgressBarOf(mPendingProgress);
    mView.ShowProgress(bar.Value, bar.Maximum, bar.Label);
}

void frmMorvane::FlushInfoLines() {
    if (mPendingLines.Empty()) return;
    // Taken out first: lines reported while the view adds them wait for the next flush. The
    // store comes back for them, emptied, so that a block the view did not take is used again.
    InfoLines lines = std::exchange(mPendingLines, InfoLines());
    mView.TakeLines(lines);
    lines.Clear();
    if (mPendingLines.Empty()) mPendingLines = std::move(lines);
}

void frmMorvane::ProcessPendingEvents() {
    FlushInfoLines();
    FlushProgress();
    mView.DoEvents();
}

void frmMorvane::RunYield() {
    if (!mServices.MonotonicMs) {
        ProcessPendingEvents();
        return;
    }
    const std::int64_t now = mServices.MonotonicMs();
    const bool first = !mYieldedInRun;
    if (!first && now - mLastYieldMs < mServices.YieldIntervalMs) return;
    mYieldedInRun = true;
    mLastYieldMs = now;
    // Once Cancel is clicked the run ends at its next question: what it reports until then is
    // shown in one go as it returns, not in a frame of its own.
    if (!mCancel && (first || now - mLastFrameMs >= mServices.FrameIntervalMs)) {
        mLastFrameMs = now;
        FlushInfoLines();
        if (first || now - mLastProgressMs >= mServices.ProgressIntervalMs) {
            mLastProgressMs = now;
            FlushProgress();
        }
    }
    mView.DoEvents();
}

int frmMorvane::AbortRetryIgnore(const Text& message, const Text& title) {
    FlushInfoLines();
    FlushProgress();
    const int answer = mView.ShowMessageBox(message, title, kMbAbortRetryIgnore + kMbIconCritical);
    if (answer == kVbRetry || answer == kVbIgnore) return answer;
    return kVbAbort;
}

}  // namespace morvane
