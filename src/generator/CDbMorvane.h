#pragma once
// The generator: opens a database through a schema source and writes the table-definitions
// module and the query-definitions module.
//
// Its owner creates one generator per run, calls Init and, when that returns true, Run. The
// generator talks back only through its events (IMorvaneEvents), raised synchronously, and asks
// the owner's IPrompt when a module file is locked.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/FileSystem.h"
#include "generator/MorvaneHost.h"
#include "generator/NameRegistry.h"
#include "generator/RunOutcome.h"
#include "generator/SchemaRules.h"
#include "generator/SchemaSource.h"
#include "text/Text.h"

namespace morvane {

class cStringBuffer;
class TypeMarkerMemo;

// What a generator is built with. Only the engine is required; the rest has working defaults
// (the real file system, the system clock, no prompt = Abort, no yield).
struct MorvaneServices {
    std::shared_ptr<ISchemaEngine> Engine;
    std::shared_ptr<IFileSystem> Files;          // default: RealFileSystem()
    std::shared_ptr<IClock> Clock;               // default: SystemClock()
    IPrompt* Prompt = nullptr;                   // not owned; unset answers Abort
    std::function<void()> ProcessPendingEvents;  // yield to pending window messages
    IProgressSink* Progress = nullptr;           // not owned; optional
    // Name prefixes that make a table or a query qualify, compared without letter case; the
    // stem of a name is what follows its prefix. Empty: the built-in "tbl" and "qry".
    std::vector<Text> TablePrefixes;
    std::vector<Text> QueryPrefixes;
    // The database password for the open (empty: none given).
    Secret Password;
};

class CDbMorvane {
public:
    explicit CDbMorvane(MorvaneServices services);
    ~CDbMorvane();  // closes the database
    CDbMorvane(const CDbMorvane&) = delete;
    CDbMorvane& operator=(const CDbMorvane&) = delete;

    // The member that receives this generator's events (not owned; unset: nobody listens).
    void SetEvents(IMorvaneEvents* events) noexcept { mEvents = events; }

    // Opens the database and stores the module paths and the report switch. True when open.
    bool Init(const Text& vDbPath, const Text& vVbModuleTblDefsPath, const Text& vVbModuleQryDefsPath, bool vRaiseInfo);
    // Writes both modules. Failures never leave it.
    void Run();
    // Closes the database and lets go of what the runs read and named, which can be much: an
    // owner that keeps the generator for its outcome calls it once the run is over. The paths and
    // the outcome stay; the generator needs Init again before another Run.
    void CloseDatabase();

    // Read access for owners and tests.
    [[nodiscard]] const Text& TblDefsPath() const noexcept { return mTblDefsPath; }
    [[nodiscard]] const Text& QryDefsPath() const noexcept { return mQryDefsPath; }
    [[nodiscard]] bool RaiseInfo() const noexcept { return mRaiseInfo; }
    [[nodiscard]] bool IsOpen() const noexcept { return static_cast<bool>(mConnection); }
    // How Init and the last Run ended: the one record both front ends read.
    [[nodiscard]] const RunOutcome& Outcome() const noexcept { return mOutcome; }
    // The error number that ended the last Run (Abort after error 70 gives 70), else 0.
    [[nodiscard]] std::int32_t LastRunError() const noexcept {
        return mOutcome.State == RunState::Failed && mOutcome.Error ? mOutcome.Error->Number : 0;
    }
    [[nodiscard]] bool LastRunCancelled() const noexcept { return mOutcome.State == RunState::Cancelled; }

private:
    friend class CDbMorvaneTestAccess;

    // The schema source's notes: warnings traced and counted as the run's own, files read
    // traced, reported and kept in the outcome.
    class SourceNotes final : public ISchemaNotes {
    public:
        explicit SourceNotes(CDbMorvane& owner) : mOwner(owner) {}
        void Warning(const Text& sFunction, const Text& msg) override { mOwner.TraceRunWarning(sFunction, msg); }
        void FileRead(const Text& path, const Text& why) override;

    private:
        CDbMorvane& mOwner;
    };

    // Frame and run
    bool Connection_Open(const Text& path);
    std::unique_ptr<ITextStream> OpenOutputFile(const Text& path);
    bool IsCancelled();
    void MoveToFreeBackup(const Text& path);
    void RaiseReport(const Text& vInfo);
    // Writes a block and reports it; a failed write forgets the names the block registered.
    void WriteBlock(ITextStream& stream, std::size_t namesMark, const cStringBuffer& block);
    void YieldToPending();
    void ReportProgress();
    // The generator's own error and warning traces, counted in the outcome.
    void TraceRunError(const Text& sFunction, const Text& msg, bool vPrintErr);
    void TraceRunWarning(const Text& sFunction, const Text& msg);
    // One warning more, the generator's or the schema source's, for the module being written.
    void CountWarning();
    // A step of a step-tolerant routine whose failure loses something read from the database:
    // the step is skipped as usual, and an error trace with the failure says so. Returns
    // whether the step completed.
    template <class F>
    bool StepOrTraceLoss(const Text& sFunction, const Text& msg, F&& step) {
        // The facade appends the failure's source, number and description to the message.
        return Guarded(std::forward<F>(step), [&](const ErrRecord&) { TraceRunError(sFunction, msg + u": ", true); });
    }
    // The run as a table of steps (RunPlan), each a routine of its own. A step runs for the
    // module of its entry; its kind names a failure (the file steps and the walks name their own
    // part while they run).
    struct RunFrame {
        Text Path;                            // the module being written
        std::unique_ptr<ITextStream> Stream;  // its file, while open
    };
    struct PlannedStep {
        const char16_t* Name;  // what the step does
        RunModule Module;
        RunStep Kind;
        void (CDbMorvane::*Action)(RunFrame&);
        const char16_t* FailureMeans;  // what is left when it fails and the run ends
    };
    static const std::array<PlannedStep, 13>& RunPlan();
    void StartRunNames(RunFrame& frame);
    void BeginModule(RunFrame& frame);
    void OpenModuleFile(RunFrame& frame);
    void WriteModuleHeader(RunFrame& frame);
    void ReportModuleHeader(RunFrame& frame);
    void WalkModule(RunFrame& frame);
    void CloseModuleFile(RunFrame& frame);
    // Runs one step; false when it failed (the failure is noted and traced, its number set).
    bool RunPlannedStep(const PlannedStep& step, RunFrame& frame, std::int32_t& number);
    // After a failed step: true to run it again (a locked file, Retry or Ignore), false to end
    // the run (the open file goes, closed unless the user chose Abort).
    bool RetryFailedStep(RunFrame& frame, std::int32_t number);
    // Records in the outcome the failure that ended the run.
    void NoteFailure(RunModule module, const Text& path, const ErrRecord& failure);
    // A failed step that is tried again: the outcome no longer says failed.
    void ForgetFailure();

    // Header
    cStringBuffer WriteHeader(const Text& path);

    // Naming and layout
    bool HasKnownPrefix(const Text& name, const Dictionary& prefixes) const;
    // How many characters of the name its prefix takes (the built-in length when none matches).
    std::int32_t PrefixLengthOf(const Text& name, const Dictionary& prefixes) const;
    // The names abbreviated in this run (Run makes the registry; before that, error 91).
    Dictionary& UsedNames();
    Text TableConstHead(const Text& stem);
    Text QueryConstHead(const Text& stem);
    // "Public Const " + a constant name not yet written in this module (else with "_2", "_3"...).
    Text UniqueNamePart(const Text& namePart);
    Text FieldConstLine(const Text& fieldPrefix, const Text& fieldName) {
        return Text(FieldConst(fieldPrefix, fieldName));
    }
    Text ParamConstLine(const Text& fieldPrefix, const Text& paramName) {
        return Text(ParamConst(fieldPrefix, paramName));
    }
    // The same lines, built in room kept from constant to constant: valid until the next call.
    const Text& FieldConst(const Text& fieldPrefix, TextView fieldName);
    const Text& ParamConst(const Text& fieldPrefix, const Text& paramName);
    // The constant of a field or parameter: fieldPrefix + infix + the cleaned name, holding value.
    const Text& MemberConst(const Text& fieldPrefix, std::u16string_view infix, TextView name, TextView value);
    // A constant's line or lines (continued when long); empty, with a warning, when the value
    // is too long for any. A value that the module's code page cannot hold is written all the
    // same, with one warning: its constant can never match its object.
    Text ConstLine(const Text& paddedNamePart, const Text& value);

    // Table definitions
    void writeTableDefs(ITextStream& stream, IDatabase& database);
    // withEnum (optional): set to whether the block holds the type table's enumeration.
    cStringBuffer writeTableDef(ITableDef& table, bool* withEnum = nullptr);
    cStringBuffer writeTableConsts(ITableDef& table);

    // Type tables
    bool IsTypeTable(ITableDef& table);
    // written (optional): set to true when the block holds an Enum (a type table without any
    // member gets a comment line in its place).
    cStringBuffer writeTypeEnum(ITableDef& table, bool* written = nullptr);
    struct TypeEnumWalk;
    // "gt_" + the table's stem, unique in the module.
    Text TypeEnumName(const Text& tableName);
    // Every record into the walk's member lines, up to the end or the first failing end test or
    // move.
    void WalkTypeRecords(IRecordset& records, TypeMarkerMemo& markers, TypeEnumWalk& walk);
    // The member line of the record just read, or the warning why it has none.
    void AddTypeEnumMember(TypeEnumWalk& walk);
    // The block: the Enum with the walk's members, or the comment that stands for an Enum
    // without any.
    cStringBuffer TypeEnumBlock(const Text& enumText, const TypeEnumWalk& walk, bool* written);
    void ReadTypeRecord(IRecordset& records, Text& id, Text& name);
    // The same, keeping what the marker tests learn for the following records of the walk;
    // idValue (optional) is set to the value the id was taken from (Null when none was).
    void ReadTypeRecord(IRecordset& records, Text& id, Text& name, TypeMarkerMemo& memo, Variant* idValue = nullptr);

    // Query definitions
    void writeQueryDefs(ITextStream& stream, IDatabase& database);
    cStringBuffer writeQueryDef(IQueryDef& query);

    MorvaneServices mServices;
    IMorvaneEvents* mEvents = nullptr;

    SourceNotes mSourceNotes{*this};
    std::shared_ptr<IDatabase> mConnection;
    Text mTblDefsPath;
    Text mQryDefsPath;
    bool mRaiseInfo = false;
    bool mCancelFlag = false;
    std::unique_ptr<Dictionary> mUsedNames;
    Dictionary mTblPrefixes;
    Dictionary mQryPrefixes;
    std::int32_t mPrefixLen = kPrefixLen;  // the built-in prefixes' length

    // Names already written in the module being built (kept valid and unique without case).
    NameRegistry mModuleNames;
    RunOutcome mOutcome;
    // The step under way, so that a failure names it (Backup, Create, Write, Walk...).
    RunStep mActiveStep = RunStep::None;
    RunModule mActiveModule = RunModule::None;
    RunOutcome mInitOutcome;  // the outcome as Init left it (its warnings count in the run)
    RunProgress mProgress;
    Text mHeaderText;   // the header last written, for its Report
    Text mBlockObject;  // "Table name" or "Query name" of the block being built, for warnings
    // Room for the constant being built, kept from one field to the next.
    Text mConstName;
    Text mUniqueName;
    Text mConstLine;
    Text mNameParts;  // a type record's name parts, joined
};

}  // namespace morvane
