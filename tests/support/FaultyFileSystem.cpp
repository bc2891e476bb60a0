#include "support/FaultyFileSystem.h"

namespace morvane::testkit {

namespace {

class FaultyStream final : public ITextStream {
public:
    FaultyStream(FaultyFileSystem& owner, std::unique_ptr<ITextStream> inner, Text path)
        : mOwner(owner), mInner(std::move(inner)), mPath(std::move(path)) {}
    void Write(TextView text) override {
        mOwner.Calls.push_back(u"write " + mPath);
        FaultyFileSystem::HitFor(mOwner.Write, mPath);
        mInner->Write(text);
    }
    void Close() override {
        mOwner.Calls.push_back(u"close " + mPath);
        FaultyFileSystem::HitFor(mOwner.Close, mPath);
        mInner->Close();
        if (mOwner.AfterClose) mOwner.AfterClose(mPath);
    }

private:
    FaultyFileSystem& mOwner;
    std::unique_ptr<ITextStream> mInner;
    Text mPath;
};

}  // namespace

std::unique_ptr<ITextStream> FaultyFileSystem::OpenTextFile(const Text& path, int ioMode, bool create, int format) {
    Calls.push_back(u"open " + path);
    if (BeforeOpen) BeforeOpen(path);
    HitFor(Open, path);
    return std::make_unique<FaultyStream>(*this, mInner->OpenTextFile(path, ioMode, create, format), path);
}

}  // namespace morvane::testkit
