// The catalog rows of a description besides tables and queries: forms, reports, macros and
// modules by name, and linked tables.
#include "DescriptionParsing.h"

#include "jet/format/JetCatalog.h"

#include <cctype>
#include <utility>

namespace morvane::jetwriter::describe {

namespace {

int ObjectType(const std::string& vName, const std::string& vWhere) {
    namespace objtype = jetformat::objtype;
    static const std::pair<const char*, int> types[] = {{"form", objtype::kForm},
                                                        {"report", objtype::kReport},
                                                        {"macro", objtype::kMacro},
                                                        {"module", objtype::kModule}};
    std::string lower;
    for (char c : vName) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    for (const auto& [name, type] : types) {
        if (lower == name) return type;
    }
    throw DescriptionError(vWhere + ": unknown object type \"" + vName + "\" (known: Form, Report, Macro, Module)");
}

const json* ListMember(const json& vDescription, const char* vKey) {
    const auto it = vDescription.find(vKey);
    if (it == vDescription.end()) return nullptr;
    if (!it->is_array()) throw DescriptionError(std::string("\"") + vKey + "\" must be a list");
    return &*it;
}

}  // namespace

void ParseObjectsAndLinks(const json& vDescription, std::set<std::u16string>& vNames, DatabaseDesc& rDb) {
    if (const json* objects = ListMember(vDescription, "objects")) {
        std::set<std::pair<int, std::u16string>> seen;  // each type has names of its own
        for (const auto& o : *objects) {
            ObjectDesc d;
            d.name = ObjectName(o, "an object");
            const std::string where = "object " + Quoted(d.name);
            const std::u16string type = TextMember(o, "type", where);
            d.type = ObjectType(Utf16ToUtf8(type), where);
            if (!seen.emplace(d.type, NameKey(d.name)).second) {
                throw DescriptionError(where + ": duplicate name for its type");
            }
            rDb.objects.push_back(std::move(d));
        }
    }
    if (const json* links = ListMember(vDescription, "links")) {
        for (const auto& l : *links) {
            LinkDesc d;
            d.name = ObjectName(l, "a link");
            const std::string where = "link " + Quoted(d.name);
            d.foreignName = TextMember(l, "table", where);
            d.database = TextMember(l, "database", where);
            const std::u16string odbc = TextMember(l, "odbc", where);
            if (d.foreignName.empty()) throw DescriptionError(where + ": \"table\" names the linked table");
            if (d.database.empty() == odbc.empty()) {
                throw DescriptionError(where + ": a link has either \"database\" (a file) or \"odbc\" (a source)");
            }
            d.odbc = !odbc.empty();
            d.connect = d.odbc ? odbc : TextMember(l, "connect", where);
            if (NameKey(d.name).rfind(u"msys", 0) == 0) {
                throw DescriptionError(where + ": names starting with MSys belong to the engine");
            }
            if (!vNames.insert(NameKey(d.name)).second) {
                throw DescriptionError(where + ": duplicate name (links share the names of tables and queries)");
            }
            rDb.links.push_back(std::move(d));
        }
    }
}

}  // namespace morvane::jetwriter::describe
