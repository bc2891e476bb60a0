// The table walk and one table's block of constants.
#include <memory>
#include <optional>

#include "diagnostics/modDbgTraceIf.h"
#include "generator/CDbMorvane.h"
#include "generator/ModuleText.h"
#include "generator/SchemaRules.h"
#include "generator/VbCode.h"
#include "text/Err.h"
#include "text/cStringBuffer.h"

namespace morvane {

namespace {

// One table as the walk of one table sees it: its name, fields and properties are asked of the
// schema source once, and every later read gives the same answer (the same objects, or the
// same failure), as the engine's own collections do. The records are the source's.
class TableReadOnce final : public ITableDef {
public:
    explicit TableReadOnce(ITableDef& table) : mTable(table) {}

    Text Name() override { return mTable.Name(); }
    FieldList Fields() override {
        return Once(mFields, [&] { return mTable.Fields(); });
    }
    PropertyList Properties() override {
        return Once(mProperties, [&] { return mTable.Properties(); });
    }
    std::unique_ptr<IRecordset> OpenRecordset(int type, int options) override {
        return mTable.OpenRecordset(type, options);
    }
    std::unique_ptr<IRecordset> OpenRecordsetReading(const ColumnChoice& choose) override {
        return mTable.OpenRecordsetReading(choose);
    }

private:
    // The first answer of read, kept: a value, or a failure of the source (which is raised
    // again). Any other failure is not kept.
    template <class T>
    struct Answer {
        std::optional<T> Value;
        std::optional<ErrRecord> Failure;
    };
    template <class T, class Read>
    static T Once(Answer<T>& answer, Read&& read) {
        if (answer.Value) return *answer.Value;
        if (answer.Failure) throw VbError(*answer.Failure);
        try {
            answer.Value = read();
        } catch (const VbError& e) {
            answer.Failure = e.Record();
            throw;
        }
        return *answer.Value;
    }

    ITableDef& mTable;
    Answer<FieldList> mFields;
    Answer<PropertyList> mProperties;
};

}  // namespace

void CDbMorvane::writeTableDefs(ITextStream& stream, IDatabase& database) {
    // Failures here are not handled: they end the walk and reach Run.
    ModuleCounts& counts = mOutcome.Tables;
    counts.Considered = counts.SkippedPrefix = counts.SkippedSystem = counts.Failed = 0;  // a retried walk starts again
    const TableDefList tables = database.TableDefs();
    mProgress.TablesTotal = static_cast<std::int32_t>(tables.size());
    mProgress.TablesDone = 0;
    ReportProgress();
    for (const auto& source : tables) {
        TableReadOnce table(*source);
        const Text name = table.Name();
        const bool prefixed = HasKnownPrefix(name, mTblPrefixes);
        // The catalog's flags are asked only of names that would qualify.
        const bool notSystem = prefixed ? !IsSystemTable(table, name) : !IsSystemName(name);
        ++counts.Considered;
        if (prefixed && notSystem) {
            const std::size_t mark = mModuleNames.Mark();
            const std::int32_t errorsBefore = mOutcome.ErrorTraces;
            bool withEnum = false;
            const cStringBuffer block = writeTableDef(table, &withEnum);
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
