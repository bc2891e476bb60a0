// Type tables: recognising them and writing their records as an enumeration.
#include "generator/CDbMorvane.h"
#include "generator/GeneratorTrace.h"
#include "generator/SchemaRules.h"
#include "generator/VbCode.h"
#include "text/Err.h"
#include "text/cStringBuffer.h"

namespace morvane {

bool CDbMorvane::IsTypeTable(ITableDef& table) { return ExamineTypeTable(table, true).is; }

cStringBuffer CDbMorvane::writeTypeEnum(ITableDef& table) {
    // A failure to open the records reaches the caller; from then on the routine is
    // step-tolerant.
    const std::unique_ptr<IRecordset> records = table.OpenRecordset(kDbOpenTable, kDbConsistent);
    cStringBuffer block;
    Text tableName;
    Step([&] { tableName = table.Name(); });
    Step([&] { block.AppendLine(); });
    Step([&] {
        const Text enumName = u"gt_" + CleanIdentifierPart(Mid(tableName, 3));
        const Text unique = mModuleNames.MakeUnique(enumName);
        if (unique != enumName) {
            TraceWarning(u"CDbMorvane.writeTypeEnum",
                         u"Enumeration name " + enumName + u" is already used in this module or too long; written as " + unique);
        }
        block.AppendLine(u"Public Enum " + unique);
    });

    NameRegistry members;
    // The loop ends at the end of the records and also at the first failing end test or move.
    while (true) {
        bool atEnd = true;
        if (!Step([&] { atEnd = records->IsEOF(); }) || atEnd) {
            break;
        }
        Text id = u"0";
        Text name;
        Step([&] { ReadTypeRecord(*records, id, name); });
        if (!name.empty()) {
            if (!WholeNumber32(id)) {
                TraceWarning(u"CDbMorvane.writeTypeEnum",
                             u"Table " + tableName + u": the id " + id +
                                 u" is no whole number in the 32-bit range; the record is left out");
            } else {
                Step([&] {
                    const Text base = EnumMemberBase(name);
                    const Text unique = members.MakeUnique(base);
                    if (unique != base) {
                        TraceWarning(u"CDbMorvane.writeTypeEnum", u"Table " + tableName + u": the member name " +
                                                                      base + u" is already used or too long; written as " + unique);
                    }
                    block.AppendLine(u"  " + EnumMemberText(unique) + u" = " + id);
                });
            }
        }
        if (!Step([&] { records->MoveNext(); })) {
            break;
        }
    }
    Step([&] { block.AppendLine(u"End Enum"); });
    return block;
}

void CDbMorvane::ReadTypeRecord(IRecordset& records, Text& id, Text& name) {
    std::vector<Text> parts;
    id = u"0";
    name.clear();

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

    const FieldList fields = records.Fields();
    for (const auto& field : fields) {
        // An unreadable name matches neither fixed name.
        Text lowerName;
        bool named = true;
        if (tolerant) {
            named = Step([&] { lowerName = LCase(field->Name()); });
        } else {
            lowerName = LCase(field->Name());
        }
        if (named && lowerName == u"strtype") {
            attempt([&] {
                const Variant value = field->Value();
                if (!value.IsNull()) name = value.ToText();
            });
        } else if (named && lowerName == u"lngid") {
            // A Null id leaves the id as it was.
            attempt([&] {
                const Variant value = field->Value();
                if (!value.IsNull()) id = value.ToText();
            });
        } else {
            tolerant = true;
            Step([&] {
                for (const auto& property : field->Properties()) {
                    Step([&] {
                        const Variant marker = property->Value();
                        if (marker.IsNull()) return;
                        const Text raw = marker.ToText();
                        if (raw.find(u"TYPE") == Text::npos) return;
                        const Text lower = LCase(raw);
                        if (Contains(lower, u"typeid")) {
                            const Variant value = field->Value();
                            if (!value.IsNull()) id = value.ToText();
                        } else if (Contains(lower, u"typename")) {
                            const Variant value = field->Value();
                            if (!value.IsNull()) parts.push_back(value.ToText());
                        }
                    });
                }
            });
        }
    }
    if (!parts.empty()) {
        Text joined = parts.front();
        for (std::size_t i = 1; i < parts.size(); ++i) {
            joined += u"-" + parts[i];
        }
        name = joined;
    }
}

}  // namespace morvane
