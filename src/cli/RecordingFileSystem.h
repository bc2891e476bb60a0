#pragma once
// A file layer that passes every call to another one and remembers what the front end reports
// afterwards: the backups made (source and destination of each move) and the last failure with
// the operation and the path it concerned.

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "generator/FileSystem.h"
#include "text/Err.h"

namespace morvane {

struct FileFailure {
    Text Operation;  // "move", "open", "write" or "close"
    Text Path;
    ErrRecord Record;
};

class RecordingFileSystem final : public IFileSystem {
public:
    explicit RecordingFileSystem(std::shared_ptr<IFileSystem> inner);

    bool FileExists(const Text& path) override;
    void MoveFile(const Text& source, const Text& destination) override;
    std::unique_ptr<ITextStream> OpenTextFile(const Text& path, int ioMode, bool create, int format) override;

    [[nodiscard]] const std::vector<std::pair<Text, Text>>& Moves() const noexcept { return mMoves; }
    [[nodiscard]] const std::optional<FileFailure>& LastFailure() const noexcept { return mLastFailure; }

    // Records a failure of one of this layer's streams.
    void NoteFailure(Text operation, Text path, ErrRecord record);

private:
    std::shared_ptr<IFileSystem> mInner;
    std::vector<std::pair<Text, Text>> mMoves;
    std::optional<FileFailure> mLastFailure;
};

}  // namespace morvane
