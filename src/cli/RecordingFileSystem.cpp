#include "cli/RecordingFileSystem.h"

namespace morvane {

namespace {

class RecordingStream final : public ITextStream {
public:
    RecordingStream(std::unique_ptr<ITextStream> inner, RecordingFileSystem& owner, Text path)
        : mInner(std::move(inner)), mOwner(owner), mPath(std::move(path)) {}

    void Write(TextView text) override {
        try {
            mInner->Write(text);
        } catch (...) {
            mOwner.NoteFailure(u"write", mPath, RecordOfCurrentException());
            throw;
        }
    }
    void Close() override {
        try {
            mInner->Close();
        } catch (...) {
            mOwner.NoteFailure(u"close", mPath, RecordOfCurrentException());
            throw;
        }
    }

private:
    std::unique_ptr<ITextStream> mInner;
    RecordingFileSystem& mOwner;
    Text mPath;
};

}  // namespace

RecordingFileSystem::RecordingFileSystem(std::shared_ptr<IFileSystem> inner) : mInner(std::move(inner)) {}

bool RecordingFileSystem::FileExists(const Text& path) { return mInner->FileExists(path); }

void RecordingFileSystem::MoveFile(const Text& source, const Text& destination) {
    try {
        mInner->MoveFile(source, destination);
    } catch (...) {
        NoteFailure(u"move", source, RecordOfCurrentException());
        throw;
    }
    mMoves.emplace_back(source, destination);
}

std::unique_ptr<ITextStream> RecordingFileSystem::OpenTextFile(const Text& path, int ioMode, bool create, int format) {
    std::unique_ptr<ITextStream> stream;
    try {
        stream = mInner->OpenTextFile(path, ioMode, create, format);
    } catch (...) {
        NoteFailure(u"open", path, RecordOfCurrentException());
        throw;
    }
    if (!stream) return stream;
    return std::make_unique<RecordingStream>(std::move(stream), *this, path);
}

void RecordingFileSystem::NoteFailure(Text operation, Text path, ErrRecord record) {
    mLastFailure = FileFailure{std::move(operation), std::move(path), std::move(record)};
}

}  // namespace morvane
