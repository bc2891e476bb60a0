#pragma once
// A file layer that keeps some files in memory: what --check generates into, so that comparing
// leaves nothing behind on disk whatever ends the program. It owns every path that starts with
// one of its owned prefixes (a module's path, so its backups too); those behave as real files do
// towards the generator: moves never replace a file, a new file opened for appending fails when
// it is there, and text is stored in Windows-1252. Other paths are only looked at, through the
// outside layer (the database's existence); moving or writing them fails with error 75.

#include <map>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace morvane {

class MemoryFileSystem final : public IFileSystem {
public:
    MemoryFileSystem(std::shared_ptr<IFileSystem> outside, std::vector<Text> ownedPrefixes);

    bool FileExists(const Text& path) override;
    Text NoFileCause(const Text& path) override;
    void MoveFile(const Text& source, const Text& destination) override;
    std::unique_ptr<ITextStream> OpenTextFile(const Text& path, int ioMode, bool create, int format) override;

    // The bytes of a file, or nullptr when there is none at the path.
    [[nodiscard]] const std::string* Bytes(const Text& path) const;

private:
    [[nodiscard]] bool Owns(const Text& path) const;
    void RequireOwned(const Text& path, const char16_t* operation) const;

    std::shared_ptr<IFileSystem> mOutside;
    std::vector<Text> mOwned;
    std::map<Text, std::string> mFiles;
};

}  // namespace morvane
