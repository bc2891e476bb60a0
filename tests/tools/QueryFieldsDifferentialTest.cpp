// The fields of every saved query of the real Access files against what a second reader
// (mdb-reader) finds in their MSysQueries rows: a query over tables, links and queries gets at
// least one field per output column and every field of each input its '*', 'T.*' or all-fields
// flag names, unless it warns. Inputs that are no object of the file are left aside.
#include "MdbReaderDump.h"
#include "TestFiles.h"

#include "generator/SchemaSource.h"
#include "jet/engine/JetSchemaEngine.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace morvane::testkit {
namespace {

using json = nlohmann::ordered_json;

class WarningsByObject final : public ISchemaNotes {
public:
    void Warning(const Text&, const Text& msg) override {
        const std::string text = TextToUtf8(msg);
        All.push_back(text);
    }
    void FileRead(const Text&, const Text&) override {}
    [[nodiscard]] bool Warned(const std::string& object) const {
        for (const auto& w : All)
            if (w.rfind(object + ": ", 0) == 0) return true;
        return false;
    }
    std::vector<std::string> All;
};

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Unbracketed(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != '[' && c != ']') out.push_back(c);
    return out;
}

// A table of the dump by name, and its rows as objects by column name.
const json* DumpTable(const json& dump, const std::string& name) {
    for (const auto& t : dump["tables"])
        if (t["name"] == name) return &t;
    return nullptr;
}

std::vector<std::map<std::string, json>> Rows(const json& table) {
    std::vector<std::map<std::string, json>> out;
    for (const auto& r : table["rows"]) {
        std::map<std::string, json> row;
        for (std::size_t i = 0; i < table["columns"].size(); ++i) row[table["columns"][i]["name"]] = r[i];
        out.push_back(std::move(row));
    }
    return out;
}

std::string Str(const json& v) { return v.is_string() ? v.get<std::string>() : std::string(); }
long long Num(const json& v) { return v.is_number() ? v.get<long long>() : 0; }

std::vector<std::string> Fixtures() {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(MORVANE_ACCESS_FIXTURES)) {
        const auto ext = Lower(e.path().extension().string());
        if (e.is_regular_file() && (ext == ".mdb" || ext == ".accdb")) out.push_back(e.path().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Checks the queries of one file; the number checked, or -1 when the second reader is not
// installed.
int CheckQueries(const std::string& path) {
    int checked = 0;
    SCOPED_TRACE(path);
    {
        json dump;
        std::string whyNot;
        if (!DumpWithMdbReader(path, dump, whyNot, true)) {
            if (whyNot.find("node_modules") != std::string::npos) return -1;
            return 0;  // encrypted or protected: the second reader cannot read it either
        }
        JetEngineOptions options;
        std::shared_ptr<IDatabase> db;
        try {
            db = JetSchemaEngine(options).OpenDatabase(Utf8ToText(path));
        } catch (const VbError&) {
            return 0;  // a database password
        }
        WarningsByObject notes;
        db->SetNotes(&notes);

        // Our fields of every table and query, by name without case.
        std::map<std::string, std::size_t> ours;
        for (const auto& t : db->TableDefs()) ours[Lower(TextToUtf8(t->Name()))] = t->Fields().size();
        std::map<std::string, std::pair<std::string, std::size_t>> queries;
        for (const auto& q : db->QueryDefs())
            queries[Lower(TextToUtf8(q->Name()))] = {TextToUtf8(q->Name()), q->Fields().size()};

        const json* objects = DumpTable(dump, "MSysObjects");
        const json* rows = DumpTable(dump, "MSysQueries");
        if (!objects) {
            ADD_FAILURE() << "the second reader gives no MSysObjects";
            return 0;
        }
        std::map<long long, std::pair<std::string, long long>> queryById;  // name, flags
        std::map<std::string, long long> typeByName;                       // tables, links, queries
        std::map<std::string, std::size_t> columnsByName;                  // the second reader's
        for (auto& o : Rows(*objects)) {
            const long long type = Num(o["Type"]);
            const std::string name = Str(o["Name"]);
            if (type == 1 || type == 4 || type == 5 || type == 6) typeByName.emplace(Lower(name), type);
            if (type == 5) queryById[Num(o["Id"])] = {name, Num(o["Flags"])};
            if (type == 1)
                if (const json* t = DumpTable(dump, name)) columnsByName[Lower(name)] = (*t)["columns"].size();
        }
        if (!rows) return 0;
        std::map<long long, std::vector<std::map<std::string, json>>> rowsById;
        for (auto& r : Rows(*rows)) rowsById[Num(r["ObjectId"])].push_back(std::move(r));

        for (const auto& [id, query] : queryById) {
            const auto& [name, flags] = query;
            const long long kind = flags & 0xF0;
            if (kind != 0 && kind != 16 && kind != 80) continue;  // select, crosstab, make-table
            struct In {
                std::string Name, Alias;
            };
            std::vector<In> inputs;
            bool allFields = false, missing = false;
            std::vector<std::string> outputs;  // expressions of the result columns
            for (const auto& r : rowsById[id]) {
                const long long attribute = Num(r.at("Attribute"));
                if (attribute == 3 && (Num(r.at("Flag")) & 1)) allFields = true;
                if (attribute == 5) {
                    const std::string input = Str(r.at("Name1"));
                    if (input.empty()) continue;  // a derived table
                    const std::string key = Lower(input);
                    // No object of the file, or a table the second reader cannot read.
                    if (!typeByName.count(key) || (typeByName[key] == 1 && !columnsByName.count(key))) missing = true;
                    inputs.push_back({input, Str(r.at("Name2")).empty() ? input : Str(r.at("Name2"))});
                }
                if (attribute == 6 && (kind != 16 || (Num(r.at("Flag")) & 2)))
                    outputs.push_back(Unbracketed(Str(r.at("Expression"))));
            }
            if (missing) continue;
            // The fields of an input as the second reader (tables) or our own source (queries,
            // whose own fields this test checks in their turn) counts them; nothing for a link.
            auto fieldsOf = [&](const In& in) -> std::optional<std::size_t> {
                const std::string key = Lower(in.Name);
                if (typeByName[key] == 1) return columnsByName.count(key) ? columnsByName[key] : 0;
                if (typeByName[key] == 5) return queries.count(key) ? queries[key].second : 0;
                return std::nullopt;
            };
            std::size_t expected = 0;
            bool unknown = false;
            auto star = [&](const In& in) {
                if (auto n = fieldsOf(in)) expected += *n;
                else unknown = true;
            };
            if (allFields && kind != 16)
                for (const auto& in : inputs) star(in);
            for (const auto& e : outputs) {
                if (e == "*") {
                    for (const auto& in : inputs) star(in);
                } else if (e.size() > 2 && e.compare(e.size() - 2, 2, ".*") == 0) {
                    const std::string table = Lower(e.substr(0, e.size() - 2));
                    for (const auto& in : inputs)
                        if (Lower(in.Alias) == table || Lower(in.Name) == table) {
                            star(in);
                            break;
                        }
                } else {
                    ++expected;
                }
            }
            const std::size_t got = queries[Lower(name)].second;
            const bool warned = notes.Warned("Query " + name);
            ++checked;
            if (unknown) {
                EXPECT_TRUE(warned) << name << " reads a link whose fields are not known and says nothing";
            } else {
                EXPECT_TRUE(got >= expected || warned)
                    << name << ": " << got << " fields where its inputs name " << expected << ", without a warning";
            }
        }
        db->Close();
    }
    return checked;
}

TEST(QueryFieldsDifferential, NoQueryOfTheRealFilesGetsFewerFieldsThanItsInputsNameUnlessItWarns) {
    int checked = 0;
    for (const std::string& path : Fixtures()) {
        const int n = CheckQueries(path);
        if (n < 0) GTEST_SKIP() << "tools/mdbcheck/node_modules is absent: run scripts/setup.sh";
        checked += n;
    }
    EXPECT_GT(checked, 10) << "the fixtures' queries were not found";
}

TEST(QueryFieldsDifferential, SameNamedObjectsAndLinksOfAWrittenFile) {
    // A report named like the table, a link that cannot be followed, and queries over both.
    json d = json::parse(R"json({
      "tables": [{"name": "tblItem", "columns": [{"name": "a", "type": "Long"}, {"name": "b", "type": "Text"}]}],
      "objects": [{"name": "tblItem", "type": "Report"}],
      "links": [{"name": "tblFar", "database": "C:\\Nowhere\\far.mdb", "table": "tblFar"}],
      "queries": [
        {"name": "qryItems", "from": ["tblItem"], "columns": ["tblItem.*", "Len(b)"]},
        {"name": "qryAllItems", "from": ["tblItem"], "allFields": true},
        {"name": "qryFar", "from": ["tblFar", "tblItem"], "columns": ["tblFar.*", "tblItem.a"]},
        {"name": "qryOverItems", "from": ["qryItems"], "columns": ["*"]}
      ]})json");
    const int n = CheckQueries(WriteDatabase(d, "differential.mdb"));
    if (n < 0) GTEST_SKIP() << "tools/mdbcheck/node_modules is absent: run scripts/setup.sh";
    EXPECT_EQ(n, 4);
}

}  // namespace
}  // namespace morvane::testkit
