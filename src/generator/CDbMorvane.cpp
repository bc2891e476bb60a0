// The generator's frame: creation, opening the database, the run with its failure dialog, the
// output files with their numbered backups, the cancellation question and the release.
#include "generator/CDbMorvane.h"

#include <array>
#include <functional>
#include <limits>

#include "diagnostics/modDbgTraceIf.h"
#include "generator/GeneratorTrace.h"
#include "text/Err.h"
#include "text/cStringBuffer.h"

namespace morvane {

namespace {
thread_local WarningWatch* tInnermostWatch = nullptr;
}  // namespace

WarningWatch::WarningWatch(std::function<void(const Text&, const Text&)> onWarning)
    : mOnWarning(std::move(onWarning)), mOuter(tInnermostWatch) {
    tInnermostWatch = this;
}

WarningWatch::~WarningWatch() { tInnermostWatch = mOuter; }

void TraceWarning(const Text& sFunction, const Text& msg) {
    if (auto dbg = DbgObject()) {
        dbg->TraceWarn(sFunction, msg);
    }
    for (WarningWatch* watch = tInnermostWatch; watch != nullptr; watch = watch->mOuter) {
        // A watch that fails must not end the caller's step; the trace line is written already.
        try {
            if (watch->mOnWarning) watch->mOnWarning(sFunction, msg);
        } catch (...) {
        }
    }
}

CDbMorvane::CDbMorvane(MorvaneServices services) : mServices(std::move(services)) {
    if (!mServices.Files) mServices.Files = RealFileSystem();
    if (!mServices.Clock) mServices.Clock = SystemClock();
    mPrefixLen = kPrefixLen;
    mTblPrefixes = MakePrefixDictionary(mServices.TablePrefixes, kBuiltInTablePrefix);
    mQryPrefixes = MakePrefixDictionary(mServices.QueryPrefixes, kBuiltInQueryPrefix);
}

CDbMorvane::~CDbMorvane() {
    // Step-tolerant: the database is let go whatever its close says.
    if (mConnection) {
        mConnection->SetNotes(nullptr);
        Step([&] { mConnection->Close(); });
        mConnection.reset();
    }
    mUsedNames.reset();
}

bool CDbMorvane::Init(const Text& vDbPath, const Text& vVbModuleTblDefsPath, const Text& vVbModuleQryDefsPath,
                      bool vRaiseInfo) {
    mOutcome = RunOutcome{};
    if (!mServices.Files->FileExists(vDbPath)) {
        mOutcome.State = RunState::OpenFailed;
        mOutcome.FailedStep = RunStep::Open;
        mOutcome.FailedPath = vDbPath;
        mOutcome.NoDatabaseFile = true;
        mOutcome.Error = ErrRecord{errc::FileNotFound, u"CDbMorvane.Init", mServices.Files->NoFileCause(vDbPath)};
        return false;
    }
    bool result = false;
    {
        // What the schema source warns about while it opens counts with the run's warnings.
        const WarningWatch watch([this](const Text&, const Text&) { CountWarning(); });
        mActiveModule = RunModule::None;
        result = Connection_Open(vDbPath);
    }
    mInitOutcome = mOutcome;
    if (!result) {
        mOutcome.State = RunState::OpenFailed;
        mOutcome.FailedStep = RunStep::Open;
        mOutcome.FailedPath = vDbPath;
    }
    mTblDefsPath = vVbModuleTblDefsPath;
    mQryDefsPath = vVbModuleQryDefsPath;
    mRaiseInfo = vRaiseInfo;
    return result;
}

bool CDbMorvane::Connection_Open(const Text& path) {
    bool result = false;
    Guarded(
        [&] {
            if (!mServices.Engine) {
                Raise(errc::ObjectNotSet, u"CDbMorvane.Connection_Open");
            }
            mConnection = mServices.Password.Empty() ? mServices.Engine->OpenDatabase(path)
                                                     : mServices.Engine->OpenWithPassword(path, mServices.Password);
            if (mConnection) {
                mConnection->SetNotes(&mSourceNotes);
                result = true;
            } else {
                TraceRunError(u"CDbMorvane.Connection_Open: Database could not be opened: " + path, u"", false);
            }
        },
        [&](const ErrRecord& failure) {
            mOutcome.Error = failure;
            TraceRunError(u"CDbMorvane.Connection_Open", u"", true);
            result = false;
        });
    mServices.Password = Secret();  // the open was its one use here
    return result;
}

void CDbMorvane::RaiseReport(const Text& vInfo) {
    if (mEvents != nullptr) {
        mEvents->Report(vInfo);
    }
}

void CDbMorvane::TraceRunError(const Text& sFunction, const Text& msg, bool vPrintErr) {
    ++mOutcome.ErrorTraces;
    DbgTraceError(sFunction, msg, vPrintErr);
}

void CDbMorvane::TraceRunWarning(const Text& sFunction, const Text& msg) {
    // Counted by the run's watch, like the schema source's warnings.
    TraceWarning(sFunction, msg);
}

void CDbMorvane::CountWarning() {
    ++mOutcome.WarningTraces;
    ++(mActiveModule == RunModule::QryDefs ? mOutcome.Queries : mOutcome.Tables).Warnings;
}

void CDbMorvane::SourceNotes::FileRead(const Text& path, const Text& why) {
    DbgTrace(u"CDbMorvane.Run", u"Read file " + path + u" (" + why + u")");
    if (mOwner.mRaiseInfo) mOwner.RaiseReport(u"Read file " + path);
    mOwner.mOutcome.FilesRead.push_back(path);
}

void CDbMorvane::NoteFailure(RunModule module, const Text& path, const ErrRecord& failure) {
    mOutcome.State = RunState::Failed;
    mOutcome.FailedModule = module;
    mOutcome.FailedStep = mActiveStep;
    mOutcome.FailedPath = path;
    mOutcome.Error = failure;
}

void CDbMorvane::ForgetFailure() {
    // The step's trace stays in the log, but a step that is tried again is no failed read.
    if (mOutcome.ErrorTraces > 0) --mOutcome.ErrorTraces;
    mOutcome.State = RunState::NotRun;
    mOutcome.FailedModule = RunModule::None;
    mOutcome.FailedStep = RunStep::None;
    mOutcome.FailedPath.clear();
    mOutcome.Error.reset();
}

void CDbMorvane::YieldToPending() {
    if (mServices.ProcessPendingEvents) {
        mServices.ProcessPendingEvents();
    }
}

void CDbMorvane::ReportProgress() {
    if (mServices.Progress != nullptr) {
        mServices.Progress->Progress(mProgress);
    }
}

bool CDbMorvane::IsCancelled() {
    YieldToPending();
    if (mEvents != nullptr) {
        mEvents->checkCancel(mCancelFlag);
    }
    YieldToPending();
    return mCancelFlag;
}

std::unique_ptr<ITextStream> CDbMorvane::OpenOutputFile(const Text& path) {
    IFileSystem& files = *mServices.Files;
    // Another run writing into the same directory can move the same file, take the same backup
    // name or create the new module between two of these calls. No step ever replaces or shares
    // a file: a backup name that was taken gives the next number, a module created by the other
    // run is moved aside in its turn, so every earlier module survives as some backup.
    constexpr int kRounds = 64;
    for (int round = 1;; ++round) {
        if (files.FileExists(path)) {
            DbgTrace(u"CDbMorvane.Run", u"Delete file " + path);
            if (mRaiseInfo) {
                RaiseReport(u"Delete file " + path);
            }
            mActiveStep = RunStep::Backup;
            MoveToFreeBackup(path);
        }
        mActiveStep = RunStep::Create;
        try {
            return files.OpenTextFile(path, kForAppendingNewFile, true, 0);
        } catch (const VbError& e) {
            if (e.Record().Number != errc::FileAlreadyExists || round == kRounds) {
                throw;
            }
        }
    }
}

void CDbMorvane::MoveToFreeBackup(const Text& path) {
    IFileSystem& files = *mServices.Files;
    std::int32_t n = 0;
    while (true) {
        while (files.FileExists(path + u"bak" + NumberText(n))) {
            if (n == std::numeric_limits<std::int32_t>::max()) Raise(errc::Overflow, u"CDbMorvane.OpenOutputFile");
            ++n;
        }
        try {
            const Text backup = path + u"bak" + NumberText(n);
            files.MoveFile(path, backup);
            mOutcome.Backups.push_back(RunBackup{path, backup});
            return;
        } catch (const VbError& e) {
            const std::int32_t number = e.Record().Number;
            if (number == errc::FileNotFound) {
                // Another run moved it first: the path was free. When yet another module
                // stands there already, creating the new file fails and the next round moves
                // that one aside.
                return;
            }
            // Another run took this backup name after the search: take the next free one.
            if (number != errc::FileAlreadyExists || n == std::numeric_limits<std::int32_t>::max()) {
                throw;
            }
            ++n;
        }
    }
}

void CDbMorvane::WriteBlock(ITextStream& stream, std::size_t namesMark, const cStringBuffer& block) {
    // The block's names count as written only once the block is in the file.
    const RunStep walking = mActiveStep;
    mActiveStep = RunStep::Write;
    try {
        stream.Write(block.View());
    } catch (...) {
        mModuleNames.RollbackTo(namesMark);
        throw;
    }
    mActiveStep = walking;
    if (mRaiseInfo) {
        RaiseReport(block.Result());
    }
}

void CDbMorvane::Run() {
    // The warnings of the open stay counted; everything else starts afresh.
    mOutcome = RunOutcome{};
    mOutcome.WarningTraces = mInitOutcome.WarningTraces;
    mOutcome.Tables.Warnings = mInitOutcome.Tables.Warnings;
    const WarningWatch watch([this](const Text&, const Text&) { CountWarning(); });
    mActiveStep = RunStep::None;
    mProgress = RunProgress{};
    Text currentPath;
    std::unique_ptr<ITextStream> stream;

    auto connection = [&]() -> IDatabase& {
        if (!mConnection) Raise(errc::ObjectNotSet, u"CDbMorvane.Run");
        return *mConnection;
    };
    auto openStream = [&]() -> ITextStream& {
        if (!stream) Raise(errc::ObjectNotSet, u"CDbMorvane.Run");
        return *stream;
    };
    auto writeHeaderStep = [&](const Text& path) {
        const cStringBuffer header = WriteHeader(path);
        openStream().Write(header.View());
        mHeaderText = header.Result();
    };

    // The module and the kind of each step, for the outcome of a failure; the file steps and the
    // walks name their own part (backup or create, write) while they run.
    struct StepKind {
        RunModule module;
        RunStep step;
    };
    constexpr std::array<StepKind, 13> kinds = {{
        {RunModule::TblDefs, RunStep::None},
        {RunModule::TblDefs, RunStep::None},
        {RunModule::TblDefs, RunStep::Create},
        {RunModule::TblDefs, RunStep::Write},
        {RunModule::TblDefs, RunStep::None},
        {RunModule::TblDefs, RunStep::Walk},
        {RunModule::TblDefs, RunStep::Close},
        {RunModule::QryDefs, RunStep::None},
        {RunModule::QryDefs, RunStep::Create},
        {RunModule::QryDefs, RunStep::Write},
        {RunModule::QryDefs, RunStep::None},
        {RunModule::QryDefs, RunStep::Walk},
        {RunModule::QryDefs, RunStep::Close},
    }};
    const std::array<std::function<void()>, kinds.size()> steps = {
        [&] { mUsedNames = std::make_unique<Dictionary>(); },
        [&] {
            currentPath = mTblDefsPath;
            mModuleNames.Clear();
        },
        [&] { stream = OpenOutputFile(mTblDefsPath); },
        [&] { writeHeaderStep(mTblDefsPath); },
        [&] {
            if (mRaiseInfo) RaiseReport(mHeaderText);
        },
        [&] { writeTableDefs(openStream(), connection()); },
        [&] { openStream().Close(); },
        [&] {
            currentPath = mQryDefsPath;
            mModuleNames.Clear();
        },
        [&] { stream = OpenOutputFile(mQryDefsPath); },
        [&] { writeHeaderStep(mQryDefsPath); },
        [&] {
            if (mRaiseInfo) RaiseReport(mHeaderText);
        },
        [&] { writeQueryDefs(openStream(), connection()); },
        [&] { openStream().Close(); },
    };

    std::size_t step = 0;
    while (step < steps.size()) {
        std::int32_t number = 0;
        mActiveStep = kinds[step].step;
        mActiveModule = kinds[step].module;
        const bool done = Guarded(steps[step], [&](const ErrRecord& failure) {
            NoteFailure(kinds[step].module, currentPath, failure);
            TraceRunError(u"CDbMorvane.Run", u"", true);
            number = failure.Number;
        });
        if (done) {
            ++step;
            continue;
        }
        if (number == errc::PermissionDenied) {
            int answer = kVbAbort;
            if (mServices.Prompt != nullptr) {
                answer = mServices.Prompt->AbortRetryIgnore(u"File " + currentPath + u" is locked!", u"Morvane");
            }
            if (answer == kVbRetry || answer == kVbIgnore) {
                // The whole step again, with this handling still in force.
                ForgetFailure();
                continue;
            }
            // Abort: the stream goes without Close; dropping it lets the file go.
            stream.reset();
            return;
        }
        if (stream) {
            Step([&] { stream->Close(); });
        }
        stream.reset();
        return;
    }
    stream.reset();
    mOutcome.State = mCancelFlag ? RunState::Cancelled : RunState::Written;
}

}  // namespace morvane
