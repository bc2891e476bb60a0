#pragma once
// The generator: opens a database through a schema source and writes the table-definitions
// module and the query-definitions module.
//
// Its owner creates one generator per run, calls Init and, when that returns true, Run. The
// generator talks back only through its events (IMorvaneEvents), raised synchronously, and asks
// the owner's IPrompt when a module file is locked.

#include <cstdint>
#include <functional>
#include <memory>

#include "generator/FileSystem.h"
#include "generator/MorvaneHost.h"
#include "generator/NameRegistry.h"
#include "generator/RunOutcome.h"
#include "generator/SchemaSource.h"
#include "text/Text.h"

namespace morvane {

class cStringBuffer;
class TypeMarkerMemo;

// What a generator is built with. Only the engine is required; the rest has working defaults
// (the real file system, the system clock, no prompt = Abort, no yield).
struct MorvaneServices {
    std::shared_ptr<ISchemaEngine> Engine;
    std::shared_ptr<IFileSystem> Files;      // default: RealFileSystem()
    std::shared_ptr<IClock> Clock;           // default: SystemClock()
    IPrompt* Prompt = nullptr;               // not owned; unset answers Abort
    std::function<void()> ProcessPendingEvents;  // yield to pending window messages
    IProgressSink* Progress = nullptr;       // not owned; optional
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
    bool Init(const Text& vDbPath, const Text& vVbModuleTblDefsPath, const Text& vVbModuleQryDefsPath,
              bool vRaiseInfo);
    // Writes both modules. Failures never leave it.
    void Run();

    // Read access for owners and tests.
    [[nodiscard]] const Text& TblDefsPath() const noexcept { return mTblDefsPath; }
    [[nodiscard]] const Text& QryDefsPath() const noexcept { return mQryDefsPath; }
    [[nodiscard]] bool RaiseInfo() const noexcept { return mRaiseInfo; }
    [[nodiscard]] bool IsOpen() const noexcept { return static_cast<bool>(mConnection); }
    // How the last Run ended, for front ends that report an exit status: 0 complete,
    // otherwise the error number that ended it (Abort after error 70 gives 70).
    [[nodiscard]] std::int32_t LastRunError() const noexcept { return mLastRunError; }
    [[nodiscard]] bool LastRunCancelled() const noexcept { return mCancelFlag; }
    // How the last Init and Run ended, for the front ends' messages and status line.
    [[nodiscard]] const RunOutcome& Outcome() const noexcept;

private:
    friend class CDbMorvaneTestAccess;

    // Frame and run
    bool Connection_Open(const Text& path);
    void checkPrefixDict(Dictionary& dictionary);
    std::unique_ptr<ITextStream> OpenOutputFile(const Text& path);
    bool IsCancelled();
    void MoveToFreeBackup(const Text& path);
    void RaiseReport(const Text& vInfo);
    // Writes a block and reports it; a failed write forgets the names the block registered.
    void WriteBlock(ITextStream& stream, std::size_t namesMark, const cStringBuffer& block);
    void YieldToPending();
    void ReportProgress();

    // Header
    cStringBuffer WriteHeader(const Text& path);
    static Text ModuleNameFromPath(const Text& path);

    // Naming and layout
    bool HasKnownPrefix(const Text& name, const Dictionary& prefixes) const;
    Text MakeConstName(const Text& name, std::int32_t threshold);
    static Text PadToColumn(const Text& text, std::int32_t width);
    Text TableConstHead(const Text& stem);
    Text QueryConstHead(const Text& stem);
    // "Public Const " + a constant name not yet written in this module (else with "_2", "_3"...).
    Text UniqueNamePart(const Text& namePart);
    Text FieldConstLine(const Text& fieldPrefix, const Text& fieldName);
    Text ParamConstLine(const Text& fieldPrefix, const Text& paramName);

    // Table definitions
    void writeTableDefs(ITextStream& stream, IDatabase& database);
    cStringBuffer writeTableDef(ITableDef& table);
    cStringBuffer writeTableConsts(ITableDef& table);

    // Type tables
    bool IsTypeTable(ITableDef& table);
    cStringBuffer writeTypeEnum(ITableDef& table);
    void ReadTypeRecord(IRecordset& records, Text& id, Text& name);
    // The same, keeping what the marker tests learn for the following records of the walk.
    void ReadTypeRecord(IRecordset& records, Text& id, Text& name, TypeMarkerMemo& memo);

    // Query definitions
    void writeQueryDefs(ITextStream& stream, IDatabase& database);
    cStringBuffer writeQueryDef(IQueryDef& query);

    MorvaneServices mServices;
    IMorvaneEvents* mEvents = nullptr;

    std::shared_ptr<IDatabase> mConnection;
    Text mTblDefsPath;
    Text mQryDefsPath;
    bool mRaiseInfo = false;
    bool mCancelFlag = false;
    std::unique_ptr<Dictionary> mUsedNames;
    Dictionary mTblPrefixes;
    Dictionary mQryPrefixes;
    std::int32_t mPrefixLen = 3;

    // Names already written in the module being built (kept valid and unique without case).
    NameRegistry mModuleNames;
    std::int32_t mLastRunError = 0;
    RunProgress mProgress;
    Text mHeaderText;  // the header last written, for its Report
};

}  // namespace morvane
