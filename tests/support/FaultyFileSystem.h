#pragma once
// A file system that passes every call to another one, except the failures it is told to
// inject: MoveFile, OpenTextFile, Write and Close can each fail with a chosen number, after a
// number of successful calls and for a number of calls (error 70 twice, then success).

#include <functional>
#include <memory>
#include <vector>

#include "platform/FileSystem.h"
#include "support/Fault.h"

namespace morvane::testkit {

class FaultyFileSystem final : public IFileSystem {
public:
    explicit FaultyFileSystem(std::shared_ptr<IFileSystem> inner) : mInner(std::move(inner)) {}

    // Faults are checked only for paths that contain the filter (empty: every path).
    struct PathFault {
        Fault fault;
        Text pathContains;
    };
    PathFault Move;
    PathFault Open;
    PathFault Write;  // for streams opened after it is set
    PathFault Close;

    // Runs before every MoveFile is passed on (for example to take the destination name first).
    std::function<void(const Text& source, const Text& destination)> BeforeMove;
    // Runs before every OpenTextFile is passed on (for example to create the file first).
    std::function<void(const Text& path)> BeforeOpen;
    // Runs after a stream's Close has succeeded (for example to deliver a signal right then).
    std::function<void(const Text& path)> AfterClose;

    // Every call, as "exists <path>", "move <src> -> <dst>", "open <path>", "write <path>",
    // "close <path>".
    std::vector<Text> Calls;

    bool FileExists(const Text& path) override {
        Calls.push_back(u"exists " + path);
        return mInner->FileExists(path);
    }
    Text NoFileCause(const Text& path) override { return mInner->NoFileCause(path); }
    void MoveFile(const Text& source, const Text& destination) override {
        Calls.push_back(u"move " + source + u" -> " + destination);
        if (BeforeMove) BeforeMove(source, destination);
        HitFor(Move, source);
        mInner->MoveFile(source, destination);
    }
    std::unique_ptr<ITextStream> OpenTextFile(const Text& path, int ioMode, bool create, int format) override;

    static void HitFor(PathFault& f, const Text& path) {
        if (f.pathContains.empty() || path.find(f.pathContains) != Text::npos) f.fault.Hit();
    }

private:
    std::shared_ptr<IFileSystem> mInner;
};

}  // namespace morvane::testkit
