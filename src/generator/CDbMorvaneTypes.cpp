// Type tables: recognising them and writing their records as an enumeration.
#include "generator/CDbMorvane.h"
#include "generator/SchemaRules.h"
#include "generator/TypeMarkerMemo.h"
#include "generator/VbCode.h"
#include "text/Err.h"
#include "text/cStringBuffer.h"

namespace morvane {

namespace {

// out := CStr(value), keeping out's room when the value is a text.
void AssignText(Text& out, const Variant& value) {
    if (const auto* text = std::get_if<Text>(&value.Value())) {
        out.assign(*text);
    } else {
        out = value.ToText();
    }
}

// Why an id cannot stand as an enumeration value: empty when it can. The value is the one the id
// was read from (Null when none was, and the id stays "0").
Text UnusableIdCause(const Variant& value, const Text& id) {
    if (std::holds_alternative<bool>(value.Value())) return u"its id is a Yes/No value (" + id + u")";
    if (std::holds_alternative<DateValue>(value.Value())) return u"its id is a date (" + id + u")";
    if (!WholeNumber32(id)) {
        return u"its id " + id + u" is no whole number within a Long (-2147483648 to 2147483647)";
    }
    return {};
}

}  // namespace

bool CDbMorvane::IsTypeTable(ITableDef& table) { return ExamineTypeTable(table, true).is; }

cStringBuffer CDbMorvane::writeTypeEnum(ITableDef& table, bool* written) {
    // A failure to open the records reaches the caller; from then on the routine is
    // step-tolerant.
    // The columns are judged before the first record, so that a source can leave out those no
    // record's value can count in.
    TypeMarkerMemo markers;
    const std::unique_ptr<IRecordset> records = table.OpenRecordsetReading(
        [&](const RecordColumnList& columns, std::vector<bool>& wanted) { markers.Choose(columns, wanted); });
    cStringBuffer block;
    Text tableName;
    Text enumText;
    Step([&] { tableName = table.Name(); });
    Step([&] {
        const Text enumName =
            u"gt_" +
            CleanIdentifierPart(Mid(tableName, static_cast<std::size_t>(PrefixLengthOf(tableName, mTblPrefixes))));
        const Text unique = mModuleNames.MakeUnique(enumName);
        if (unique != enumName) {
            TraceRunWarning(
                u"CDbMorvane.writeTypeEnum",
                u"Enumeration name " + enumName + u" is already used in this module or too long; written as " + unique);
        }
        enumText = unique;
    });
    // The member lines, kept apart until it is known whether there is any.
    cStringBuffer members;
    std::int32_t memberCount = 0;

    NameRegistry memberNames;
    Text id;
    Text name;
    Variant idValue;
    Text line;  // one member line, its room kept from record to record
    Text base;
    Text unique;
    // The texts of the losses the walk may trace, made once for all records.
    const Text label = u"CDbMorvane.writeTypeEnum";
    const Text lostEnd =
        u"Table " + tableName + u": the end of the records could not be tested; the enumeration ends here";
    const Text lostRecord = u"Table " + tableName + u": a record could not be read";
    const Text lostMove = u"Table " + tableName + u": the next record could not be reached; the enumeration ends here";
    std::int64_t recordNumber = 0;
    // The loop ends at the end of the records and also at the first failing end test or move.
    while (true) {
        bool atEnd = true;
        if (!StepOrTraceLoss(label, lostEnd, [&] { atEnd = records->IsEOF(); }) || atEnd) {
            break;
        }
        ++recordNumber;
        id.assign(u"0");
        name.clear();
        StepOrTraceLoss(label, lostRecord, [&] { ReadTypeRecord(*records, id, name, markers, &idValue); });
        if (!name.empty()) {
            if (const Text why = UnusableIdCause(idValue, id); !why.empty()) {
                TraceRunWarning(label, u"Table " + tableName + u", record " + NumberText(recordNumber) + u" (" + name +
                                           u"): " + why + u"; the record is left out");
            } else {
                Step([&] {
                    base.clear();
                    AppendEnumMemberBase(base, name);
                    if (!memberNames.MakeUniqueInto(base, unique)) {
                        TraceRunWarning(label, u"Table " + tableName + u": the member name " + base +
                                                   u" is already used or too long; written as " + unique);
                    }
                    line.assign(u"  ");
                    AppendEnumMemberText(line, unique);
                    line += u" = ";
                    line += id;
                    members.AppendLine(line);
                    ++memberCount;
                });
            }
        }
        if (!StepOrTraceLoss(label, lostMove, [&] { records->MoveNext(); })) {
            break;
        }
    }
    Step([&] { block.AppendLine(); });
    if (memberCount == 0) {
        // The language takes no Enum without a member: a comment stands in its place.
        Step([&] { block.AppendLine(u"' " + enumText + u": no Enum, as no record gives a member"); });
        TraceRunWarning(label, u"Table " + tableName + u": the enumeration " + enumText +
                                   u" has no member (no record gives a name and a whole-number id); a comment "
                                   u"stands in its place");
        return block;
    }
    Step([&] { block.AppendLine(u"Public Enum " + enumText); });
    Step([&] { block.Append(members.View()); });
    Step([&] { block.AppendLine(u"End Enum"); });
    if (written != nullptr) *written = true;
    return block;
}

void CDbMorvane::ReadTypeRecord(IRecordset& records, Text& id, Text& name) {
    TypeMarkerMemo memo;
    ReadTypeRecord(records, id, name, memo);
}

void CDbMorvane::ReadTypeRecord(IRecordset& records, Text& id, Text& name, TypeMarkerMemo& memo, Variant* idValue) {
    id = u"0";
    name.clear();
    if (idValue != nullptr) *idValue = Variant();
    auto takeId = [&](const Variant& value) {
        AssignText(id, value);
        if (idValue != nullptr) *idValue = value;
    };
    // The name parts, joined with "-" as they come.
    Text joined;
    std::size_t partCount = 0;
    auto addPart = [&](const Variant& value) {
        if (const auto* text = std::get_if<Text>(&value.Value())) {
            if (partCount++ > 0) joined += u'-';
            joined += *text;
        } else {
            const Text part = value.ToText();
            if (partCount++ > 0) joined += u'-';
            joined += part;
        }
    };

    // Until the first field that is neither "lngid" nor "strtype", a failure ends the record;
    // from that field on every failing step is skipped.
    bool tolerant = false;
    auto attempt = [&](auto&& step) {
        if (tolerant) {
            Step(step);
        } else {
            step();
        }
    };

    if (const TypeColumnPlans* plans = memo.Plan(records)) {
        // The columns were judged once: only the record's values are read, and a value is
        // tested for a marker only where it is the field's first property.
        for (std::size_t c = 0; c < plans->size(); ++c) {
            const TypeColumnPlan& plan = (*plans)[c];
            switch (plan.Kind) {
            case TypeColumnPlan::Role::Name:
                attempt([&] {
                    const Variant& value = records.ColumnValue(c);
                    if (!value.IsNull()) AssignText(name, value);
                });
                break;
            case TypeColumnPlan::Role::Id:
                attempt([&] {
                    const Variant& value = records.ColumnValue(c);
                    if (!value.IsNull()) takeId(value);
                });
                break;
            case TypeColumnPlan::Role::Marked:
                tolerant = true;
                if (!plan.Read) break;  // its value never counts
                Step([&] {
                    const Variant& value = records.ColumnValue(c);
                    const TypeMarker own = plan.ValueFirst ? TypeMarkerOf(value) : TypeMarker::None;
                    const bool isId = plan.SharedId || own == TypeMarker::Id;
                    const std::uint32_t parts = plan.SharedNameParts + (own == TypeMarker::NamePart ? 1 : 0);
                    if ((!isId && parts == 0) || value.IsNull()) return;
                    if (isId) Step([&] { takeId(value); });
                    for (std::uint32_t p = 0; p < parts; ++p) Step([&] { addPart(value); });
                });
                break;
            }
        }
    } else {
        const FieldList fields = records.Fields();
        for (std::size_t f = 0; f < fields.size(); ++f) {
            const auto& field = fields[f];
            // An unreadable name matches neither fixed name.
            Text fieldName;
            bool named = true;
            if (tolerant) {
                named = Step([&] { fieldName = field->Name(); });
            } else {
                fieldName = field->Name();
            }
            if (named && LowerEquals(fieldName, u"strtype")) {
                attempt([&] {
                    const Variant value = field->Value();
                    if (!value.IsNull()) name = value.ToText();
                });
            } else if (named && LowerEquals(fieldName, u"lngid")) {
                // A Null id leaves the id as it was.
                attempt([&] {
                    const Variant value = field->Value();
                    if (!value.IsNull()) takeId(value);
                });
            } else {
                tolerant = true;
                // Every marked property counts, the walk never stops early.
                Step([&] {
                    const PropertyList properties = field->Properties();
                    for (std::size_t p = 0; p < properties.size(); ++p) {
                        const TypeMarker marker = memo.Find(f, p, properties[p]);
                        if (marker == TypeMarker::None) continue;
                        Step([&] {
                            const Variant value = field->Value();
                            if (value.IsNull()) return;
                            if (marker == TypeMarker::Id) {
                                takeId(value);
                            } else {
                                addPart(value);
                            }
                        });
                    }
                });
            }
        }
    }
    if (partCount > 0) name = std::move(joined);
}

}  // namespace morvane
