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

CDbMorvane::~CDbMorvane() { CloseDatabase(); }

void CDbMorvane::CloseDatabase() {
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
    if (mRaiseInfo && mEvents != nullptr) {
        mEvents->ReportView(block.View());
    }
}

const std::array<CDbMorvane::PlannedStep, 13>& CDbMorvane::RunPlan() {
    using M = RunModule;
    using K = RunStep;
    using C = CDbMorvane;
    static constexpr std::array<PlannedStep, 13> plan = {{
        {u"new names of the run", M::TblDefs, K::None, &C::StartRunNames, u"nothing is written"},
        {u"table definitions begin", M::TblDefs, K::None, &C::BeginModule, u"nothing is written"},
        {u"table module moved aside and created", M::TblDefs, K::Create, &C::OpenModuleFile,
         u"an earlier module keeps its backup; no new module"},
        {u"table module header", M::TblDefs, K::Write, &C::WriteModuleHeader, u"a module without its header"},
        {u"table module header reported", M::TblDefs, K::None, &C::ReportModuleHeader,
         u"a module with its header only"},
        {u"table definitions", M::TblDefs, K::Walk, &C::WalkModule, u"a table module cut short"},
        {u"table module closed", M::TblDefs, K::Close, &C::CloseModuleFile, u"a table module maybe not all on disk"},
        {u"query definitions begin", M::QryDefs, K::None, &C::BeginModule, u"the table module only"},
        {u"query module moved aside and created", M::QryDefs, K::Create, &C::OpenModuleFile,
         u"the table module only; an earlier query module keeps its backup"},
        {u"query module header", M::QryDefs, K::Write, &C::WriteModuleHeader, u"a query module without its header"},
        {u"query module header reported", M::QryDefs, K::None, &C::ReportModuleHeader,
         u"a query module with its header only"},
        {u"query definitions", M::QryDefs, K::Walk, &C::WalkModule, u"a query module cut short"},
        {u"query module closed", M::QryDefs, K::Close, &C::CloseModuleFile, u"a query module maybe not all on disk"},
    }};
    return plan;
}

void CDbMorvane::StartRunNames(RunFrame&) { mUsedNames = std::make_unique<Dictionary>(); }

void CDbMorvane::BeginModule(RunFrame& frame) {
    frame.Path = mActiveModule == RunModule::QryDefs ? mQryDefsPath : mTblDefsPath;
    mModuleNames.Clear();
}

void CDbMorvane::OpenModuleFile(RunFrame& frame) { frame.Stream = OpenOutputFile(frame.Path); }

void CDbMorvane::WriteModuleHeader(RunFrame& frame) {
    const cStringBuffer header = WriteHeader(frame.Path);
    if (!frame.Stream) Raise(errc::ObjectNotSet, u"CDbMorvane.Run");
    frame.Stream->Write(header.View());
    mHeaderText = header.Result();
}

void CDbMorvane::ReportModuleHeader(RunFrame&) {
    if (mRaiseInfo) RaiseReport(mHeaderText);
}

void CDbMorvane::WalkModule(RunFrame& frame) {
    if (!frame.Stream) Raise(errc::ObjectNotSet, u"CDbMorvane.Run");
    if (!mConnection) Raise(errc::ObjectNotSet, u"CDbMorvane.Run");
    if (mActiveModule == RunModule::QryDefs) {
        writeQueryDefs(*frame.Stream, *mConnection);
    } else {
        writeTableDefs(*frame.Stream, *mConnection);
    }
}

void CDbMorvane::CloseModuleFile(RunFrame& frame) {
    if (!frame.Stream) Raise(errc::ObjectNotSet, u"CDbMorvane.Run");
    frame.Stream->Close();
}

bool CDbMorvane::RunPlannedStep(const PlannedStep& step, RunFrame& frame, std::int32_t& number) {
    mActiveStep = step.Kind;
    mActiveModule = step.Module;
    return Guarded([&] { (this->*step.Action)(frame); },
                   [&](const ErrRecord& failure) {
                       NoteFailure(step.Module, frame.Path, failure);
                       TraceRunError(u"CDbMorvane.Run", u"", true);
                       number = failure.Number;
                   });
}

bool CDbMorvane::RetryFailedStep(RunFrame& frame, std::int32_t number) {
    if (number == errc::PermissionDenied) {
        int answer = kVbAbort;
        if (mServices.Prompt != nullptr) {
            answer = mServices.Prompt->AbortRetryIgnore(u"File " + frame.Path + u" is locked!", u"Morvane");
        }
        if (answer == kVbRetry || answer == kVbIgnore) {
            // The whole step again, with this handling still in force.
            ForgetFailure();
            return true;
        }
        // Abort: the stream goes without Close; dropping it lets the file go.
        frame.Stream.reset();
        return false;
    }
    if (frame.Stream) {
        Step([&] { frame.Stream->Close(); });
    }
    frame.Stream.reset();
    return false;
}

void CDbMorvane::Run() {
    // The warnings of the open stay counted; everything else starts afresh.
    mOutcome = RunOutcome{};
    mOutcome.WarningTraces = mInitOutcome.WarningTraces;
    mOutcome.Tables.Warnings = mInitOutcome.Tables.Warnings;
    const WarningWatch watch([this](const Text&, const Text&) { CountWarning(); });
    mActiveStep = RunStep::None;
    mProgress = RunProgress{};
    RunFrame frame;
    const auto& plan = RunPlan();
    std::size_t step = 0;
    while (step < plan.size()) {
        std::int32_t number = 0;
        if (RunPlannedStep(plan[step], frame, number)) {
            ++step;
        } else if (!RetryFailedStep(frame, number)) {
            return;
        }
    }
    frame.Stream.reset();
    mOutcome.State = mCancelFlag ? RunState::Cancelled : RunState::Written;
}

}  // namespace morvane
