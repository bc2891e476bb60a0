#include "jet/decoder/JetFile.h"

#include <cstring>
#include <fstream>
#include <list>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "jet/decoder/JetBytes.h"
#include "jet/decoder/JetDecodeError.h"
#include "jet/decoder/JetPageCipher.h"
#include "jet/format/DatabaseHeader.h"

namespace morvane::jetdecoder {

namespace {

namespace header = jetformat::header;

[[noreturn]] void NotJet(const std::string& why) { throw DecodeError(DecodeErrorKind::NotJet, why); }

class MemorySource final : public PageSource {
public:
    explicit MemorySource(std::string bytes) : mBytes(std::move(bytes)) {}
    std::uint64_t Size() const override { return mBytes.size(); }
    bool ReadAt(std::uint64_t offset, char* out, std::size_t size) override {
        if (offset > mBytes.size() || size > mBytes.size() - offset) return false;
        std::memcpy(out, mBytes.data() + offset, size);
        return true;
    }

private:
    std::string mBytes;
};

class StreamSource final : public PageSource {
public:
    explicit StreamSource(const std::string& path) : mIn(path, std::ios::binary) {
        if (!mIn) ThrowDamaged("the file cannot be read");
        mIn.seekg(0, std::ios::end);
        const auto end = mIn.tellg();
        if (!mIn || end < 0) ThrowDamaged("the file cannot be read");
        mSize = static_cast<std::uint64_t>(end);
    }
    std::uint64_t Size() const override { return mSize; }
    bool ReadAt(std::uint64_t offset, char* out, std::size_t size) override {
        mIn.clear();
        mIn.seekg(static_cast<std::streamoff>(offset));
        mIn.read(out, static_cast<std::streamsize>(size));
        return mIn && static_cast<std::size_t>(mIn.gcount()) == size;
    }

private:
    std::ifstream mIn;
    std::uint64_t mSize = 0;
};

}  // namespace

// The pages read so far, the least recently used first to go. A page handed out stays alive
// with its holder; the cache only forgets it.
struct JetFile::Cache {
    std::unique_ptr<PageSource> Source;
    std::unique_ptr<PageTransform> Transform;  // none: pages as stored
    std::mutex Lock;
    std::list<std::pair<std::uint32_t, PageBytes>> Order;  // most recent first
    std::unordered_map<std::uint32_t, decltype(Order)::iterator> Where;
};

std::unique_ptr<PageSource> MemoryPageSource(std::string bytes) {
    return std::make_unique<MemorySource>(std::move(bytes));
}

JetFile::JetFile(std::string bytes, std::string_view password)
    : JetFile(MemoryPageSource(std::move(bytes)), password) {}

JetFile::JetFile(std::unique_ptr<PageSource> source, std::string_view password) : mCache(std::make_unique<Cache>()) {
    mCache->Source = std::move(source);
    PageSource& src = *mCache->Source;
    const std::uint64_t size = src.Size();
    // The signature and the format first, from as much of a header as there is.
    std::string head(static_cast<std::size_t>(std::min<std::uint64_t>(size, 2048)), '\0');
    if (!src.ReadAt(0, head.data(), head.size())) ThrowDamaged("the file cannot be read");
    const std::string_view b(head);
    if (b.size() < 0x100 || bytes::U32(b, 0) != header::kMagic) NotJet("not a Jet database file");
    const std::string_view engine = b.substr(header::kSignatureAt, header::kJetSignature.size());
    if (engine != header::kJetSignature && engine != header::kAceSignature) NotJet("not a Jet database file");
    const std::uint32_t version = bytes::U8(b, header::kVersionAt);
    if (version > static_cast<std::uint32_t>(jetformat::kLastVersion))
        NotJet("unknown Jet format " + std::to_string(version));
    mFormat = static_cast<JetFormat>(version);
    mPageSize = jetformat::PageSizeOf(mFormat);
    if (size < mPageSize) NotJet("file too short");
    if (size > kMaxFileBytes)
        throw DecodeError(DecodeErrorKind::TooLarge, "the file is " + std::to_string(size) +
                                                         " bytes, larger than the " + std::to_string(kMaxFileBytes) +
                                                         " bytes (2 GB) a Jet database can hold");
    // A file cut short past its header is a damaged Jet file: its pages are missing.
    mPageCount = static_cast<std::uint32_t>(size / mPageSize);

    mRawHeader.assign(mPageSize, '\0');
    if (!src.ReadAt(0, mRawHeader.data(), mPageSize)) ThrowDamaged("the header page cannot be read");
    std::string unmasked = jetformat::UnmaskedHeader(mFormat, mRawHeader);
    const std::string_view h(unmasked);
    mKey = bytes::U32(h, header::kDatabaseKeyAt);
    mPassword = jetformat::HasDatabasePassword(mFormat, h);
    // The password is checked and the cipher of the pages after the header chosen once; every
    // page passes through it as it is read.
    mCache->Transform = OpenPageCipher(mFormat, h, password);
    mHeader = std::make_shared<const std::string>(std::move(unmasked));
}

JetFile::JetFile(JetFile&&) noexcept = default;
JetFile& JetFile::operator=(JetFile&&) noexcept = default;
JetFile::~JetFile() = default;

JetFile JetFile::FromPath(const std::string& path, std::string_view password) {
    return JetFile(std::make_unique<StreamSource>(path), password);
}

PageBytes JetFile::Page(std::uint32_t n, const std::string& what) const {
    if (n >= mPageCount)
        ThrowDamaged(what + ": page " + std::to_string(n) + " past the end of the file (" + std::to_string(mPageCount) +
                     " pages)");
    if (n == 0) return mHeader;
    Cache& c = *mCache;
    const std::lock_guard<std::mutex> hold(c.Lock);
    if (const auto it = c.Where.find(n); it != c.Where.end()) {
        c.Order.splice(c.Order.begin(), c.Order, it->second);
        return it->second->second;
    }
    auto page = std::make_shared<std::string>(mPageSize, '\0');
    if (!c.Source->ReadAt(static_cast<std::uint64_t>(n) * mPageSize, page->data(), mPageSize))
        ThrowDamaged(what + ": page " + std::to_string(n) + " cannot be read");
    if (c.Transform) c.Transform->Apply(n, page->data(), page->size());
    c.Order.emplace_front(n, std::move(page));
    c.Where[n] = c.Order.begin();
    if (c.Order.size() > kCachedPages) {
        c.Where.erase(c.Order.back().first);
        c.Order.pop_back();
    }
    return c.Order.front().second;
}

}  // namespace morvane::jetdecoder
