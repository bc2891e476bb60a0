// The table walk and one table's block of constants.
#include "diagnostics/modDbgTraceIf.h"
#include "generator/CDbMorvane.h"
#include "generator/ModuleText.h"
#include "generator/SchemaRules.h"
#include "generator/VbCode.h"
#include "text/Err.h"
#include "text/cStringBuffer.h"

namespace morvane {

void CDbMorvane::writeTableDefs(ITextStream& stream, IDatabase& database) {
    // Failures here are not handled: they end the walk and reach Run.
    ModuleCounts& counts = mOutcome.Tables;
    counts.Considered = counts.SkippedPrefix = counts.SkippedSystem = counts.Failed = 0;  // a retried walk starts again
    const TableDefList tables = database.TableDefs();
    mProgress.TablesTotal = static_cast<std::int32_t>(tables.size());
    mProgress.TablesDone = 0;
    ReportProgress();
    for (const auto& table : tables) {
        const Text name = table->Name();
        const bool prefixed = HasKnownPrefix(name, mTblPrefixes);
        // The catalog's flags are asked only of names that would qualify.
        const bool notSystem = prefixed ? !IsSystemTable(*table, name) : !IsSystemName(name);
        ++counts.Considered;
        if (prefixed && notSystem) {
            const std::size_t mark = mModuleNames.Mark();
            const std::int32_t errorsBefore = mOutcome.ErrorTraces;
            bool withEnum = false;
            const cStringBuffer block = writeTableDef(*table, &withEnum);
            WriteBlock(stream, mark, block);
            if (mOutcome.ErrorTraces != errorsBefore) ++counts.Failed;
            if (block.Length() > 0) ++counts.Blocks;
            if (withEnum) ++counts.Enumerations;
        } else if (!notSystem) {
            ++counts.SkippedSystem;
        } else {
            ++counts.SkippedPrefix;
        }
        ++mProgress.TablesDone;
        ReportProgress();
        if (IsCancelled()) {
            break;
        }
    }
}

cStringBuffer CDbMorvane::writeTableDef(ITableDef& table, bool* withEnum) {
    cStringBuffer result;
    Guarded(
        [&] {
            const bool isType = IsTypeTable(table);
            result = writeTableConsts(table);
            if (isType) {
                result.Append(writeTypeEnum(table, withEnum).View());
            }
        },
        [&](const ErrRecord&) { TraceRunError(u"CDbMorvane.writeTableDef", u"", true); });
    return result;
}

cStringBuffer CDbMorvane::writeTableConsts(ITableDef& table) {
    // Step-tolerant: a failing step is skipped.
    cStringBuffer part;
    Text name;
    Text stem;
    Step([&] { name = table.Name(); });
    Step([&] { stem = MakeConstName(name, UsedNames(), PrefixLengthOf(name, mTblPrefixes), kAbbreviationThreshold); });
    if (stem.empty()) {
        return part;
    }
    mBlockObject = u"Table " + name;
    Step([&] { part.AppendLine(); });
    Step([&] { part.AppendLine(StarLine()); });
    Text head;
    Step([&] { head = TableConstHead(stem); });
    Step([&] { AppendConstLine(part, ConstLine(head, name)); });
    Text fieldPrefix;
    Step([&] { fieldPrefix = TrimTrailingSpaces(head); });
    // A field list or a field name that cannot be read leaves constants out: say so.
    const Text label = u"CDbMorvane.writeTableConsts";
    const Text lostField = u"Table " + name + u": a field could not be read";
    StepOrTraceLoss(label, u"Table " + name + u": the fields could not be read", [&] {
        for (const auto& field : table.Fields()) {
            StepOrTraceLoss(label, lostField, [&] { AppendConstLine(part, FieldConst(fieldPrefix, field->Name())); });
        }
    });
    return part;
}

}  // namespace morvane
