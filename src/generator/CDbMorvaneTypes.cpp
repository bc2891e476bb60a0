// Type tables: recognising them and writing their records as an enumeration.
#include "generator/CDbMorvane.h"
#include "generator/SchemaRules.h"
#include "generator/TypeMarkerMemo.h"
#include "generator/VbCode.h"
#include "text/Err.h"
#include "text/cStringBuffer.h"

namespace morvane {

namespace {

constexpr std::u16string_view kTypeEnumLabel = u"CDbMorvane.writeTypeEnum";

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

// One record's id and name as its fields give them. The name parts are joined into room the
// caller keeps from record to record.
class TypeRecordReading {
public:
    TypeRecordReading(Text& id, Text& name, Variant* idValue, Text& joined)
        : mId(id), mName(name), mIdValue(idValue), mJoined(joined) {
        mId.assign(u"0");
        mName.clear();
        mJoined.clear();
        if (mIdValue != nullptr) *mIdValue = Variant();
    }

    void TakeName(const Variant& value) { AssignText(mName, value); }
    void TakeId(const Variant& value) {
        AssignText(mId, value);
        if (mIdValue != nullptr) *mIdValue = value;
    }
    // One more part of the name, joined with "-" as they come.
    void AddPart(const Variant& value) {
        if (const auto* text = std::get_if<Text>(&value.Value())) {
            Join(*text);
        } else {
            Join(value.ToText());
        }
    }

    // Until the first field that is neither "lngid" nor "strtype", a failure ends the record;
    // from that field on every failing step is skipped.
    void BecomeTolerant() noexcept { mTolerant = true; }
    [[nodiscard]] bool Tolerant() const noexcept { return mTolerant; }
    template <class F>
    void Attempt(F&& step) {
        if (mTolerant) {
            Step(std::forward<F>(step));
        } else {
            step();
        }
    }

    // The marked name parts, when there are any, replace a name from a "strtype" field.
    void Finish() {
        if (mPartCount > 0) mName.assign(mJoined);
    }

private:
    void Join(TextView part) {
        if (mPartCount++ > 0) mJoined += u'-';
        mJoined += part;
    }

    Text& mId;
    Text& mName;
    Variant* mIdValue;
    Text& mJoined;
    std::size_t mPartCount = 0;
    bool mTolerant = false;
};

// What a marked column gives: the record's value as the id and as each name part its markers
// name. The value is tested for a marker only where it is the field's first property.
void ReadMarkedColumn(IRecordset& records, std::size_t column, const TypeColumnPlan& plan, TypeRecordReading& reading) {
    const Variant& value = records.ColumnValue(column);
    const TypeMarker own = plan.ValueFirst ? TypeMarkerOf(value) : TypeMarker::None;
    const bool isId = plan.SharedId || own == TypeMarker::Id;
    const std::uint32_t parts = plan.SharedNameParts + (own == TypeMarker::NamePart ? 1 : 0);
    if ((!isId && parts == 0) || value.IsNull()) return;
    if (isId) Step([&] { reading.TakeId(value); });
    for (std::uint32_t p = 0; p < parts; ++p) Step([&] { reading.AddPart(value); });
}

// The record through the columns judged once: only the record's values are read.
void ReadPlannedRecord(IRecordset& records, const TypeColumnPlans& plans, TypeRecordReading& reading) {
    for (std::size_t c = 0; c < plans.size(); ++c) {
        const TypeColumnPlan& plan = plans[c];
        switch (plan.Kind) {
        case TypeColumnPlan::Role::Name:
            reading.Attempt([&] {
                const Variant& value = records.ColumnValue(c);
                if (!value.IsNull()) reading.TakeName(value);
            });
            break;
        case TypeColumnPlan::Role::Id:
            reading.Attempt([&] {
                const Variant& value = records.ColumnValue(c);
                if (!value.IsNull()) reading.TakeId(value);
            });
            break;
        case TypeColumnPlan::Role::Marked:
            reading.BecomeTolerant();
            if (plan.Read) Step([&] { ReadMarkedColumn(records, c, plan, reading); });
            break;
        }
    }
}

// A field that is neither "lngid" nor "strtype": every marked property counts, the walk never
// stops early.
void ReadMarkedField(IField& field, std::size_t f, TypeMarkerMemo& memo, TypeRecordReading& reading) {
    const PropertyList properties = field.Properties();
    for (std::size_t p = 0; p < properties.size(); ++p) {
        const TypeMarker marker = memo.Find(f, p, properties[p]);
        if (marker == TypeMarker::None) continue;
        Step([&] {
            const Variant value = field.Value();
            if (value.IsNull()) return;
            if (marker == TypeMarker::Id) {
                reading.TakeId(value);
            } else {
                reading.AddPart(value);
            }
        });
    }
}

// The record through its fields and their properties.
void ReadRecordFields(IRecordset& records, TypeMarkerMemo& memo, TypeRecordReading& reading) {
    const FieldList fields = records.Fields();
    for (std::size_t f = 0; f < fields.size(); ++f) {
        IField& field = *fields[f];
        // An unreadable name matches neither fixed name.
        Text fieldName;
        bool named = true;
        if (reading.Tolerant()) {
            named = Step([&] { fieldName = field.Name(); });
        } else {
            fieldName = field.Name();
        }
        if (named && LowerEquals(fieldName, u"strtype")) {
            reading.Attempt([&] {
                const Variant value = field.Value();
                if (!value.IsNull()) reading.TakeName(value);
            });
        } else if (named && LowerEquals(fieldName, u"lngid")) {
            // A Null id leaves the id as it was.
            reading.Attempt([&] {
                const Variant value = field.Value();
                if (!value.IsNull()) reading.TakeId(value);
            });
        } else {
            reading.BecomeTolerant();
            Step([&] { ReadMarkedField(field, f, memo, reading); });
        }
    }
}

}  // namespace

// What the walk over a type table's records keeps from one record to the next: the member
// names, the member lines and the room of the texts of one record.
struct CDbMorvane::TypeEnumWalk {
    explicit TypeEnumWalk(const Text& tableName)
        : TableName(tableName),
          LostEnd(u"Table " + tableName + u": the end of the records could not be tested; the enumeration ends here"),
          LostRecord(u"Table " + tableName + u": a record could not be read"),
          LostMove(u"Table " + tableName + u": the next record could not be reached; the enumeration ends here") {}

    const Text& TableName;
    // The texts of the losses the walk may trace, made once for all records.
    const Text LostEnd;
    const Text LostRecord;
    const Text LostMove;
    NameRegistry MemberNames;
    cStringBuffer Members;  // the member lines, kept apart until it is known whether there is any
    std::int32_t MemberCount = 0;
    std::int64_t RecordNumber = 0;
    Text Id;
    Text Name;
    Variant IdValue;
    Text Line;  // one member line
    Text Base;
    Text Unique;
};

bool CDbMorvane::IsTypeTable(ITableDef& table) { return ExamineTypeTable(table, true).is; }

cStringBuffer CDbMorvane::writeTypeEnum(ITableDef& table, bool* written) {
    // A failure to open the records reaches the caller; from then on the routine is
    // step-tolerant.
    // The columns are judged before the first record, so that a source can leave out those no
    // record's value can count in.
    TypeMarkerMemo markers;
    const std::unique_ptr<IRecordset> records = table.OpenRecordsetReading(
        [&](const RecordColumnList& columns, std::vector<bool>& wanted) { markers.Choose(columns, wanted); });
    Text tableName;
    Text enumText;
    Step([&] { tableName = table.Name(); });
    Step([&] { enumText = TypeEnumName(tableName); });
    TypeEnumWalk walk(tableName);
    WalkTypeRecords(*records, markers, walk);
    return TypeEnumBlock(enumText, walk, written);
}

Text CDbMorvane::TypeEnumName(const Text& tableName) {
    const Text enumName =
        u"gt_" + CleanIdentifierPart(Mid(tableName, static_cast<std::size_t>(PrefixLengthOf(tableName, mTblPrefixes))));
    Text unique = mModuleNames.MakeUnique(enumName);
    if (unique != enumName) {
        TraceRunWarning(
            u"CDbMorvane.writeTypeEnum",
            u"Enumeration name " + enumName + u" is already used in this module or too long; written as " + unique);
    }
    return unique;
}

void CDbMorvane::WalkTypeRecords(IRecordset& records, TypeMarkerMemo& markers, TypeEnumWalk& walk) {
    const Text label(kTypeEnumLabel);
    // The loop ends at the end of the records and also at the first failing end test or move.
    while (true) {
        bool atEnd = true;
        if (!StepOrTraceLoss(label, walk.LostEnd, [&] { atEnd = records.IsEOF(); }) || atEnd) {
            break;
        }
        ++walk.RecordNumber;
        StepOrTraceLoss(label, walk.LostRecord,
                        [&] { ReadTypeRecord(records, walk.Id, walk.Name, markers, &walk.IdValue); });
        if (!walk.Name.empty()) AddTypeEnumMember(walk);
        if (!StepOrTraceLoss(label, walk.LostMove, [&] { records.MoveNext(); })) {
            break;
        }
    }
}

void CDbMorvane::AddTypeEnumMember(TypeEnumWalk& walk) {
    if (const Text why = UnusableIdCause(walk.IdValue, walk.Id); !why.empty()) {
        TraceRunWarning(Text(kTypeEnumLabel), u"Table " + walk.TableName + u", record " +
                                                  NumberText(walk.RecordNumber) + u" (" + walk.Name + u"): " + why +
                                                  u"; the record is left out");
        return;
    }
    Step([&] {
        walk.Base.clear();
        AppendEnumMemberBase(walk.Base, walk.Name);
        if (!walk.MemberNames.MakeUniqueInto(walk.Base, walk.Unique)) {
            TraceRunWarning(Text(kTypeEnumLabel), u"Table " + walk.TableName + u": the member name " + walk.Base +
                                                      u" is already used or too long; written as " + walk.Unique);
        }
        walk.Line.assign(u"  ");
        AppendEnumMemberText(walk.Line, walk.Unique);
        walk.Line += u" = ";
        walk.Line += walk.Id;
        walk.Members.AppendLine(walk.Line);
        ++walk.MemberCount;
    });
}

cStringBuffer CDbMorvane::TypeEnumBlock(const Text& enumText, const TypeEnumWalk& walk, bool* written) {
    cStringBuffer block;
    Step([&] { block.AppendLine(); });
    if (walk.MemberCount == 0) {
        // The language takes no Enum without a member: a comment stands in its place.
        Step([&] { block.AppendLine(u"' " + enumText + u": no Enum, as no record gives a member"); });
        TraceRunWarning(Text(kTypeEnumLabel), u"Table " + walk.TableName + u": the enumeration " + enumText +
                                                  u" has no member (no record gives a name and a whole-number id); "
                                                  u"a comment stands in its place");
        return block;
    }
    Step([&] { block.AppendLine(u"Public Enum " + enumText); });
    Step([&] { block.Append(walk.Members.View()); });
    Step([&] { block.AppendLine(u"End Enum"); });
    if (written != nullptr) *written = true;
    return block;
}

void CDbMorvane::ReadTypeRecord(IRecordset& records, Text& id, Text& name) {
    TypeMarkerMemo memo;
    ReadTypeRecord(records, id, name, memo);
}

void CDbMorvane::ReadTypeRecord(IRecordset& records, Text& id, Text& name, TypeMarkerMemo& memo, Variant* idValue) {
    TypeRecordReading reading(id, name, idValue, mNameParts);
    if (const TypeColumnPlans* plans = memo.Plan(records)) {
        ReadPlannedRecord(records, *plans, reading);
    } else {
        ReadRecordFields(records, memo, reading);
    }
    reading.Finish();
}

}  // namespace morvane
