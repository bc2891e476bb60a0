/*
 * Resolves a linked table's catalog entry to a connection and a table name in another database
 * file, or to a text that says why its fields are left out. Follow turns away ODBC and other
 * foreign sources first; then OpenStored picks the path, Open checks and opens the file, and
 * FindTable looks the name up in its catalog. Opened files and failures stay in mFiles until
 * Close, so links to the same file share one connection.
 */
#include "jet/engine/JetLinks.h"

#include <filesystem>

#include "jet/engine/JetSchemaEngine.h"
#include "jet/engine/JetDatabaseFile.h"
#include "jet/format/JetCatalog.h"
#include "text/Err.h"

namespace morvane::jetsource {

namespace {

using jetformat::objtype::kLinked;
using jetformat::objtype::kLinkedOdbc;

// The value of a KEY=value part of a connect text ("" when absent).
Text ConnectValue(TextView connect, TextView key) {
    // For ";DATABASE=C:\b.mdb" the first part is empty and is passed over, and the second gives
    // "C:\b.mdb". Only the first '=' of a part splits it, so a value may hold more of them. After
    // the last part begin is size + 1, which ends the loop.
    std::size_t begin = 0;
    while (begin <= connect.size()) {
        std::size_t end = connect.find(u';', begin);
        if (end == TextView::npos) end = connect.size();
        const TextView part = connect.substr(begin, end - begin);
        const std::size_t eq = part.find(u'=');
        if (eq != TextView::npos && CompareNoCase(part.substr(0, eq), key) == 0) return Text(part.substr(eq + 1));
        begin = end + 1;
    }
    return {};
}

Text Quote(TextView s) { return u"'" + Text(s) + u"'"; }

}  // namespace

Text WithoutSecrets(TextView connect) {
    Text out;
    std::size_t i = 0;
    while (i < connect.size()) {
        std::size_t end = connect.find(u';', i);
        if (end == TextView::npos) end = connect.size();
        const TextView part = connect.substr(i, end - i);
        const std::size_t eq = part.find(u'=');
        const TextView key = eq == TextView::npos ? TextView() : part.substr(0, eq);
        std::size_t next = end;
        // "ODBC;PWD={a;b};DSN=x" becomes "ODBC;PWD=***;DSN=x". A part without '=' has an empty key
        // and is copied as it stands.
        if (CompareNoCase(key, u"PWD") == 0 || CompareNoCase(key, u"PASSWORD") == 0) {
            out += Text(key) + u"=***";
            // A braced value may hold ';'.
            if (eq + 1 < part.size() && part[eq + 1] == u'{') {
                const std::size_t close = connect.find(u'}', i + eq + 1);
                if (close != TextView::npos) next = connect.find(u';', close);
                // Nothing follows the braced value, so the end of the text is the next stop.
                if (next == TextView::npos) next = connect.size();
            }
        } else {
            out += part;
        }
        if (next < connect.size()) out += u';';
        i = next + 1;
    }
    return out;
}

Text StoredFileName(TextView stored) {
    const std::size_t slash = stored.find_last_of(u"\\/");
    return Text(slash == TextView::npos ? stored : stored.substr(slash + 1));
}

const JetLinks::OpenFile* JetLinks::Open(const Text& path, std::vector<Text>& filesRead) {
    CheckedDatabase checked;
    try {
        checked = CheckDatabase(path);
    } catch (const VbError& e) {
        // Null is kept for a missing file alone, since it is what makes OpenStored look beside the
        // database. Other faults give an entry with a Failure, filed under the path as it was
        // given because the check returned no absolute one.
        if (e.Record().Number == jeterr::CouldNotFindFile) return nullptr;
        // There, but no regular file that may be read: never another file in its place.
        auto& refused = mFiles[TextToUtf8(path)];
        refused.Failure = e.Record().Description;
        return &refused;
    }
    // The path is checked on each call, and the absolute path it yields is the key, so different
    // spellings of one file meet in one entry. The handle just opened is then dropped. Pointers to
    // entries hold until Close, as a std::map does not move its nodes.
    if (auto known = mFiles.find(checked.Path); known != mFiles.end()) return &known->second;
    // The entry is made before the file is opened, so a failure is remembered too and later links
    // to the file get the same answer without a new attempt. filesRead gets the path only once
    // Open has succeeded.
    OpenFile& file = mFiles[checked.Path];
    try {
        auto conn = std::make_shared<Connection>(path, std::move(checked), mOptions);
        conn->Open();
        file.Conn = std::move(conn);
        filesRead.push_back(path);
    } catch (const VbError& e) {
        file.Failure = e.Record().Description;
    }
    return &file;
}

const JetLinks::OpenFile* JetLinks::OpenStored(const Text& stored, std::vector<Text>& filesRead, Text& read,
                                               bool& moved) {
    namespace fs = std::filesystem;
    const fs::path beside = fs::path(mDatabasePath).parent_path();
    fs::path given(stored);
    // With the database in C:\db, a stored "data\back.mdb" is tried as C:\db\data\back.mdb and
    // then as C:\db\back.mdb.
    if (!given.is_absolute()) given = beside / given;
    const Text besidePath = (beside / fs::path(StoredFileName(stored))).u16string();
    const OpenFile* file = Open(given.u16string(), filesRead);
    read = given.u16string();
    moved = false;
    // Only a missing file leads to the second try; one that is there but unreadable is returned
    // with its Failure. Equal paths are not tried twice.
    if (!file && besidePath != read) {
        file = Open(besidePath, filesRead);
        read = besidePath;
        moved = true;
    }
    return file;
}

const jetwire::CatalogEntry* JetLinks::FindTable(const Connection& conn, const Text& name) {
    for (const auto& e : conn.Catalog()) {
        // Links are matched along with tables so that Follow can tell a table that is itself
        // linked from one that is absent. The pointer leads into the connection's catalog.
        if ((e.Type == jetformat::objtype::kTable || e.Type == kLinked || e.Type == kLinkedOdbc) &&
            CompareNoCase(Utf8ToText(e.Name), name) == 0)
            return &e;
    }
    return nullptr;
}

LinkOutcome JetLinks::Follow(const jetwire::CatalogEntry& entry, std::vector<Text>& filesRead) {
    LinkOutcome out;
    const Text foreign = Utf8ToText(entry.ForeignName);
    const Text connect = Utf8ToText(entry.Connect);
    if (entry.Type == kLinkedOdbc) {
        out.Doubt = u"linked to the table " + foreign + u" of the ODBC source " + Quote(WithoutSecrets(connect)) +
                    u"; its fields lie there and are left out";
        return out;
    }
    if (entry.Type != kLinked) return out;
    // An Access link's connect text is empty or starts with ";" or "MS Access;"; another
    // word there names another kind of source (Excel, Text, dBASE...).
    const Text kind = connect.substr(0, connect.find(u';'));
    Text stored = Utf8ToText(entry.Database);
    // The entry's own Database field goes before the DATABASE part of its connect text.
    if (stored.empty()) stored = ConnectValue(connect, u"DATABASE");
    if (!kind.empty() && CompareNoCase(kind, u"MS Access") != 0) {
        out.Doubt = u"linked to the table " + foreign + u" of a source of type " + Quote(kind) + u" (" +
                    Quote(WithoutSecrets(stored.empty() ? connect : stored)) + u"); its fields are left out";
        return out;
    }
    if (stored.empty()) {
        out.Doubt = u"linked to the table " + foreign + u" without a stored file; its fields are left out";
        return out;
    }

    Text read;
    bool moved = false;
    const OpenFile* file = OpenStored(stored, filesRead, read, moved);
    if (!file) {
        out.Doubt = u"its linked file " + Quote(stored) + u" was not found, nor " + Quote(StoredFileName(stored)) +
                    u" beside the database; its fields are left out";
        return out;
    }
    if (!file->Conn) {
        out.Doubt =
            u"its linked file " + Quote(read) + u" cannot be read (" + file->Failure + u"); its fields are left out";
        return out;
    }
    const jetwire::CatalogEntry* target = FindTable(*file->Conn, foreign);
    if (!target) {
        out.Doubt = u"its linked file " + Quote(read) + u" holds no table " + foreign + u"; its fields are left out";
        return out;
    }
    if (target->Type != jetformat::objtype::kTable) {
        out.Doubt = u"its table " + foreign + u" in " + Quote(read) +
                    u" is itself linked, and links are followed one level deep; its fields are left out";
        return out;
    }
    // The name comes from the catalog entry found, not from the link: FindTable ignores letter
    // case, while Connection keeps its tables by exact name.
    out.Source = TableSource{file->Conn, target->Name};
    // Here Source and Doubt are both set, so a doubt alone does not mean that the link failed.
    if (moved)
        out.Doubt = u"its linked file " + Quote(stored) + u" was not found; read " + Quote(read) +
                    u" beside the database instead";
    return out;
}

void JetLinks::Close() {
    // Each connection is closed outright, because a TableSource handed out earlier may still share
    // it; a later question through that one raises the closed error.
    for (auto& [path, file] : mFiles)
        if (file.Conn) file.Conn->Close();
    mFiles.clear();
}

}  // namespace morvane::jetsource
