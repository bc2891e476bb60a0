// The table walk and one table's block of constants.
#include "diagnostics/modDbgTraceIf.h"
#include "generator/CDbMorvane.h"
#include "generator/GeneratorTrace.h"
#include "generator/SchemaRules.h"
#include "generator/VbCode.h"
#include "text/Err.h"
#include "text/cStringBuffer.h"

namespace morvane {

void CDbMorvane::writeTableDefs(ITextStream& stream, IDatabase& database) {
    // Failures here are not handled: they end the walk and reach Run.
    const TableDefList tables = database.TableDefs();
    mProgress.TablesTotal = static_cast<std::int32_t>(tables.size());
    mProgress.TablesDone = 0;
    ReportProgress();
    for (const auto& table : tables) {
        const Text name = table->Name();
        const bool prefixed = HasKnownPrefix(name, mTblPrefixes);
        const bool notSystem = !IsSystemName(name);
        if (prefixed && notSystem) {
            const std::size_t mark = mModuleNames.Mark();
            const cStringBuffer block = writeTableDef(*table);
            WriteBlock(stream, mark, block);
        }
        ++mProgress.TablesDone;
        ReportProgress();
        if (IsCancelled()) {
            break;
        }
    }
}

cStringBuffer CDbMorvane::writeTableDef(ITableDef& table) {
    cStringBuffer result;
    Guarded(
        [&] {
            const bool isType = IsTypeTable(table);
            result.Append(writeTableConsts(table).View());
            if (isType) {
                result.Append(writeTypeEnum(table).View());
            }
        },
        [](const ErrRecord&) { DbgTraceError(u"CDbMorvane.writeTableDef", u"", true); });
    return result;
}

cStringBuffer CDbMorvane::writeTableConsts(ITableDef& table) {
    // Step-tolerant: a failing step is skipped.
    cStringBuffer part;
    Text name;
    Text stem;
    Step([&] { name = table.Name(); });
    Step([&] { stem = MakeConstName(name, 24); });
    if (stem.empty()) {
        return part;
    }
    Step([&] { part.AppendLine(); });
    Step([&] { part.AppendLine(StarLine()); });
    Text head;
    Step([&] { head = TableConstHead(stem); });
    Step([&] { part.AppendLine(head + u"As String = \"" + QuoteLiteralBody(name) + u"\""); });
    Text fieldPrefix;
    Step([&] { fieldPrefix = TrimTrailingSpaces(head); });
    Step([&] {
        for (const auto& field : table.Fields()) {
            Step([&] { part.AppendLine(FieldConstLine(fieldPrefix, field->Name())); });
        }
    });
    return part;
}

}  // namespace morvane
