#pragma once
// Linked tables: a catalog row that names a table in another Access file (type 6: the stored
// path in Database, the table in ForeignName) or on an ODBC source (type 4: Connect).
//
// An Access link is followed to its file through the same reader and with the same engine
// options as the database itself: the stored path (a Windows path: where it is not absolute
// here, it is taken from the database's folder), else a file of the same name beside the
// database (a front end and its back end moved together), and only to a regular file. It is
// followed one level deep: a table that is itself a link in the linked file is not followed.
// Each file is opened once; what cannot be read, and every ODBC or other source, is told as
// a doubt that names the path or the source (passwords of a connect text left out).

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "jet/engine/JetConnection.h"

namespace morvane::jetsource {

// The connect text with the values of its password keys (PWD, PASSWORD) replaced by "***".
[[nodiscard]] Text WithoutSecrets(TextView connect);
// The last part of a stored path, after its last '\' or '/'.
[[nodiscard]] Text StoredFileName(TextView stored);

// A table's columns and records: the connection that reads them and the table's name there.
struct TableSource {
    std::shared_ptr<Connection> Conn;
    std::string Table;
};

// What following a link gave: the table (or nothing) and, when something is in doubt, the
// warning's text after the table's name.
struct LinkOutcome {
    std::optional<TableSource> Source;
    Text Doubt;
};

class JetLinks {
public:
    JetLinks(Text databasePath, JetEngineOptions options)
        : mDatabasePath(std::move(databasePath)), mOptions(std::move(options)) {}
    JetLinks(const JetLinks&) = delete;
    JetLinks& operator=(const JetLinks&) = delete;

    // Follows a link's catalog entry; filesRead gets the path of a file opened for it.
    [[nodiscard]] LinkOutcome Follow(const jetwire::CatalogEntry& entry, std::vector<Text>& filesRead);
    // Lets every linked file go.
    void Close();

private:
    struct OpenFile {
        std::shared_ptr<Connection> Conn;  // null when it could not be read
        Text Failure;                      // then why
    };
    // The file at a path, opened once; nothing when no file is there.
    const OpenFile* Open(const Text& path, std::vector<Text>& filesRead);
    // The stored path (beside the database when relative), else the file of its name beside
    // the database (moved); read: the path tried last.
    const OpenFile* OpenStored(const Text& stored, std::vector<Text>& filesRead, Text& read, bool& moved);
    // The table (or link) of that name in a file's catalog.
    static const jetwire::CatalogEntry* FindTable(const Connection& conn, const Text& name);

    Text mDatabasePath;
    JetEngineOptions mOptions;
    std::map<std::string, OpenFile> mFiles;  // by absolute path
};

}  // namespace morvane::jetsource
