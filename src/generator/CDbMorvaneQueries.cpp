// The query walk and one query's block of constants.
#include "diagnostics/modDbgTraceIf.h"
#include "generator/CDbMorvane.h"
#include "generator/ModuleText.h"
#include "generator/SchemaRules.h"
#include "generator/VbCode.h"
#include "text/Err.h"
#include "text/cStringBuffer.h"

namespace morvane {

void CDbMorvane::writeQueryDefs(ITextStream& stream, IDatabase& database) {
    // Failures here are not handled: they end the walk and reach Run.
    ModuleCounts& counts = mOutcome.Queries;
    counts.Considered = counts.SkippedPrefix = counts.SkippedSystem = counts.Failed = 0;  // a retried walk starts again
    const QueryDefList queries = database.QueryDefs();
    mProgress.QueriesTotal = static_cast<std::int32_t>(queries.size());
    mProgress.QueriesDone = 0;
    ReportProgress();
    for (const auto& query : queries) {
        const Text name = query->Name();
        const bool prefixed = HasKnownPrefix(name, mQryPrefixes);
        const bool notSystem = prefixed ? !IsSystemQuery(*query, name) : !IsSystemName(name);
        ++counts.Considered;
        if (prefixed && notSystem) {
            const std::size_t mark = mModuleNames.Mark();
            const std::int32_t errorsBefore = mOutcome.ErrorTraces;
            const cStringBuffer block = writeQueryDef(*query);
            if (block.Length() > 0) {
                WriteBlock(stream, mark, block);
                ++counts.Blocks;
            }
            if (mOutcome.ErrorTraces != errorsBefore) ++counts.Failed;
        } else if (!notSystem) {
            ++counts.SkippedSystem;
        } else {
            ++counts.SkippedPrefix;
        }
        ++mProgress.QueriesDone;
        ReportProgress();
        if (IsCancelled()) {
            break;
        }
    }
}

cStringBuffer CDbMorvane::writeQueryDef(IQueryDef& query) {
    cStringBuffer block;
    Guarded(
        [&] {
            const Text name = query.Name();
            const Text stem =
                MakeConstName(name, UsedNames(), PrefixLengthOf(name, mQryPrefixes), kAbbreviationThreshold);
            if (stem.empty()) {
                return;
            }
            mBlockObject = u"Query " + name;
            block.AppendLine();
            block.AppendLine(StarLine());
            const Text head = QueryConstHead(stem);
            AppendConstLine(block, ConstLine(head, name));
            const Text fieldPrefix = TrimTrailingSpaces(head);
            for (const auto& field : query.Fields()) {
                AppendConstLine(block, FieldConst(fieldPrefix, field->Name()));
                if (IsCancelled()) {
                    break;
                }
            }
            for (const auto& parameter : query.Parameters()) {
                AppendConstLine(block, ParamConst(fieldPrefix, parameter->Name()));
            }
        },
        [&](const ErrRecord&) { TraceRunError(u"CDbMorvane.writeQueryDef", u"", true); });
    return block;
}

}  // namespace morvane
