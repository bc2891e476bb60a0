#include "cli/MemoryFileSystem.h"

#include "text/Err.h"

namespace morvane {

namespace {

class MemoryTextStream final : public ITextStream {
public:
    explicit MemoryTextStream(std::string& bytes) : mBytes(&bytes) {}
    void Write(TextView text) override {
        if (mBytes == nullptr) Raise(errc::InvalidCall, u"TextStream.Write", u"The stream is closed");
        *mBytes += TextToAnsi(text);
    }
    void Close() override { mBytes = nullptr; }

private:
    std::string* mBytes;  // the map's node, stable while the file system lives
};

}  // namespace

MemoryFileSystem::MemoryFileSystem(std::shared_ptr<IFileSystem> outside, std::vector<Text> ownedPrefixes)
    : mOutside(std::move(outside)), mOwned(std::move(ownedPrefixes)) {}

bool MemoryFileSystem::Owns(const Text& path) const {
    for (const Text& prefix : mOwned) {
        if (path.compare(0, prefix.size(), prefix) == 0) return true;
    }
    return false;
}

void MemoryFileSystem::RequireOwned(const Text& path, const char16_t* operation) const {
    if (!Owns(path)) {
        Raise(errc::PathFileAccess, operation, StandardDescription(errc::PathFileAccess) + u": " + path);
    }
}

bool MemoryFileSystem::FileExists(const Text& path) {
    if (!Owns(path)) return mOutside && mOutside->FileExists(path);
    return mFiles.count(path) != 0;
}

Text MemoryFileSystem::NoFileCause(const Text& path) {
    if (!Owns(path)) return mOutside ? mOutside->NoFileCause(path) : Text(u"no such file");
    return mFiles.count(path) != 0 ? Text() : Text(u"no such file");
}

void MemoryFileSystem::MoveFile(const Text& source, const Text& destination) {
    RequireOwned(source, u"FileSystem.MoveFile");
    RequireOwned(destination, u"FileSystem.MoveFile");
    const auto from = mFiles.find(source);
    if (from == mFiles.end()) {
        Raise(errc::FileNotFound, u"FileSystem.MoveFile", StandardDescription(errc::FileNotFound) + u": " + source);
    }
    if (mFiles.count(destination) != 0) {
        Raise(errc::FileAlreadyExists, u"FileSystem.MoveFile",
              StandardDescription(errc::FileAlreadyExists) + u": " + destination);
    }
    mFiles.emplace(destination, std::move(from->second));
    mFiles.erase(from);
}

std::unique_ptr<ITextStream> MemoryFileSystem::OpenTextFile(const Text& path, int ioMode, bool create, int format) {
    if (format != 0 || (ioMode != kForAppending && ioMode != kForAppendingNewFile)) {
        Raise(errc::InvalidCall, u"FileSystem.OpenTextFile");
    }
    RequireOwned(path, u"FileSystem.OpenTextFile");
    const bool present = mFiles.count(path) != 0;
    if (ioMode == kForAppendingNewFile && present) {
        Raise(errc::FileAlreadyExists, u"FileSystem.OpenTextFile",
              StandardDescription(errc::FileAlreadyExists) + u": " + path);
    }
    if (!present && !create) {
        Raise(errc::FileNotFound, u"FileSystem.OpenTextFile", StandardDescription(errc::FileNotFound) + u": " + path);
    }
    return std::make_unique<MemoryTextStream>(mFiles[path]);
}

const std::string* MemoryFileSystem::Bytes(const Text& path) const {
    const auto found = mFiles.find(path);
    return found == mFiles.end() ? nullptr : &found->second;
}

}  // namespace morvane
