#pragma once
// What every schema source owes the generator, checked the same way for any ISchemaEngine:
// walks are repeatable, definition fields have no value (3219), a recordset's fields match its
// table's (and so do its columns, when it offers them), EOF and MoveNext behave, and Close is
// harmless. A recordset opened for some columns only gives those as the whole walk does and
// refuses the others (3219).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generator/SchemaSource.h"
#include "text/Err.h"
#include "text/Text.h"

namespace morvane::contract {

inline std::vector<Text> Names(const FieldList& fields) {
    std::vector<Text> out;
    for (const auto& f : fields) out.push_back(f->Name());
    return out;
}

inline std::vector<Text> PropertyNames(const PropertyList& props) {
    std::vector<Text> out;
    for (const auto& p : props) out.push_back(p->Name());
    return out;
}

inline void CheckSchemaContract(ISchemaEngine& engine, const Text& path, std::size_t maxRecords = 1000) {
    auto db = engine.OpenDatabase(path);
    ASSERT_TRUE(db);
    auto tables = db->TableDefs();
    auto again = db->TableDefs();
    ASSERT_EQ(tables.size(), again.size());
    for (std::size_t i = 0; i < tables.size(); ++i) {
        auto& t = tables[i];
        const Text name = t->Name();
        SCOPED_TRACE(TextToUtf8(name));
        EXPECT_FALSE(name.empty());
        EXPECT_EQ(again[i]->Name(), name);  // the same order every walk
        EXPECT_EQ(PropertyNames(t->Properties()), PropertyNames(again[i]->Properties()));
        auto fields = t->Fields();
        EXPECT_EQ(Names(fields), Names(again[i]->Fields()));
        for (auto& f : fields) {
            EXPECT_FALSE(f->Name().empty());
            try {
                (void)f->Value();
                ADD_FAILURE() << "Value of a definition field must fail";
            } catch (const VbError& e) {
                EXPECT_EQ(e.Record().Number, errc::InvalidOperation);
            }
            for (auto& p : f->Properties()) EXPECT_FALSE(p->Name().empty());
        }
        auto rs = t->OpenRecordset(kDbOpenTable, kDbConsistent);
        ASSERT_TRUE(rs);
        std::size_t n = 0;
        std::vector<std::vector<Variant>> walked;  // every record's column values
        // A recordset that offers its columns shows by them what every record's fields show.
        const RecordColumnList* columns = rs->Columns();
        if (columns != nullptr) {
            std::vector<Text> columnNames;
            for (const auto& c : *columns) columnNames.push_back(c.Name);
            EXPECT_EQ(columnNames, Names(fields));
        }
        for (; !rs->IsEOF() && n < maxRecords; rs->MoveNext(), ++n) {
            std::vector<Variant> before;  // read before the record's fields are made
            if (columns != nullptr) {
                for (std::size_t c = 0; c < columns->size(); ++c) before.push_back(rs->ColumnValue(c));
                walked.push_back(before);
            }
            auto current = rs->Fields();
            EXPECT_EQ(Names(current), Names(fields));
            for (auto& f : current) (void)f->Value();  // Null or a value, never a failure
            if (columns == nullptr) continue;
            ASSERT_EQ(current.size(), columns->size());
            for (std::size_t c = 0; c < current.size(); ++c) {
                const RecordColumn& column = (*columns)[c];
                SCOPED_TRACE("record " + std::to_string(n) + ", column " + TextToUtf8(column.Name));
                EXPECT_EQ(current[c]->Name(), column.Name);
                EXPECT_EQ(current[c]->Value(), before[c]);
                EXPECT_EQ(rs->ColumnValue(c), before[c]);  // and after them
                if (!column.TextLike) {
                    EXPECT_FALSE(std::holds_alternative<Text>(before[c].Value()));
                }
                const PropertyList props = current[c]->Properties();
                const std::size_t first = column.ValueFirst ? 1 : 0;
                ASSERT_NE(column.Shared, nullptr);
                ASSERT_EQ(props.size(), first + column.Shared->size());
                if (column.ValueFirst) {
                    EXPECT_EQ(props[0]->Value(), before[c]);
                }
                for (std::size_t i = 0; i < column.Shared->size(); ++i) {
                    EXPECT_EQ(props[first + i].get(), (*column.Shared)[i].get()) << "the shared object itself";
                    EXPECT_TRUE((*column.Shared)[i]->IsInvariant());
                }
            }
        }
        if (n < maxRecords) {
            EXPECT_THROW(rs->MoveNext(), VbError);  // past the end
        }
        rs.reset();

        // Every other column chosen: the choice is asked for once, before the first record,
        // exactly when the columns are offered.
        int asked = 0;
        std::vector<bool> chosen;
        auto some = t->OpenRecordsetReading([&](const RecordColumnList& offered, std::vector<bool>& wanted) {
            ++asked;
            EXPECT_EQ(wanted, std::vector<bool>(offered.size(), true));
            for (std::size_t c = 0; c < wanted.size(); ++c) wanted[c] = c % 2 == 1;
            chosen = wanted;
        });
        ASSERT_TRUE(some);
        EXPECT_EQ(asked, columns != nullptr ? 1 : 0);
        if (columns == nullptr) continue;
        auto refused = [](auto&& read) {
            try {
                read();
                ADD_FAILURE() << "a column left out must not be read";
            } catch (const VbError& e) {
                EXPECT_EQ(e.Record().Number, errc::InvalidOperation);
            }
        };
        std::size_t m = 0;
        for (; !some->IsEOF() && m < walked.size(); some->MoveNext(), ++m) {
            SCOPED_TRACE("chosen columns, record " + std::to_string(m));
            for (std::size_t c = 0; c < chosen.size(); ++c) {
                if (chosen[c]) {
                    EXPECT_EQ(some->ColumnValue(c), walked[m][c]);
                } else {
                    refused([&] { (void)some->ColumnValue(c); });
                }
            }
            if (chosen.size() > 1) {
                refused([&] { (void)some->Fields(); });
            }
        }
        EXPECT_EQ(m, walked.size());
    }
    for (auto& q : db->QueryDefs()) {
        SCOPED_TRACE(TextToUtf8(q->Name()));
        EXPECT_FALSE(q->Name().empty());
        for (auto& f : q->Fields()) EXPECT_FALSE(f->Name().empty());
        for (auto& p : q->Parameters()) EXPECT_FALSE(p->Name().empty());
    }
    db->Close();
}

}  // namespace morvane::contract
