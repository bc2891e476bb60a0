#pragma once

#include <map>
#include <string>
#include <vector>

// What libmdb reads from a Jet file, as plain strings, for comparing with what was written.
namespace morvane::testkit {

struct MdbColumnDump {
    std::string name;
    int type = 0;
    int size = 0;
    std::map<std::string, std::string> props;  // Description, Caption, … as libmdb gives them
};

struct MdbTableDump {
    std::string name;
    std::map<std::string, std::string> props;
    std::vector<MdbColumnDump> columns;
    std::vector<std::vector<std::string>> rows;  // Null and empty text both read as ""
};

struct MdbObject {
    std::string name;
    int type = 0;
    int flags = 0;
    std::string description;  // the object's own Description property
};

struct MdbFileDump {
    bool opened = false;
    std::vector<MdbObject> catalog;              // every catalog entry, in catalog order
    std::map<std::string, MdbTableDump> tables;  // every table, system tables included
};

// Reads the whole file through libmdb. Dates read as "%Y-%m-%d %H:%M:%S".
[[nodiscard]] MdbFileDump ReadWithLibmdb(const std::string& vPath);

// Props asked for by name, since libmdb has no way to list them.
inline const char* const kPropNames[] = {"Description", "Caption", "Format", "DecimalPlaces", "Hidden"};

}  // namespace morvane::testkit
