#pragma once
// One Jet file: the format read from its header page and checked access to its pages. Pages
// are read on demand from a page source (the file on disk, or bytes held in memory) into a
// small cache, so that reading costs the same few MB whatever the file's size. Every page
// number is checked against the file's page count before its bytes are handed out; a page past
// the end is an error naming the object that pointed at it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "jet/format/DatabaseHeader.h"

namespace morvane::jetdecoder {

// The version code of the header page (the format's JetVersion).
using JetFormat = jetformat::JetVersion;
using jetformat::kMaxFileBytes;

// Where the bytes of a file come from.
class PageSource {
public:
    virtual ~PageSource() = default;
    PageSource() = default;
    PageSource(const PageSource&) = delete;
    PageSource& operator=(const PageSource&) = delete;

    // The file's size in bytes.
    [[nodiscard]] virtual std::uint64_t Size() const = 0;
    // Fills out with the size bytes at offset; false when they cannot all be read.
    [[nodiscard]] virtual bool ReadAt(std::uint64_t offset, char* out, std::size_t size) = 0;
};

// A file held in memory (tests, the fuzz target).
[[nodiscard]] std::unique_ptr<PageSource> MemoryPageSource(std::string bytes);

// What is done to every page after the header as it is read from the source, before anyone
// sees it: the Jet 3/Jet 4 page scrambling, or a page cipher. The header page chooses it.
class PageTransform {
public:
    virtual ~PageTransform() = default;
    // Turns the stored bytes of page n into its plain bytes, in place.
    virtual void Apply(std::uint32_t n, char* data, std::size_t size) const = 0;
};

// The bytes of one page, shared with the cache: they stay valid as long as the handle lives,
// also after the cache has let the page go.
using PageBytes = std::shared_ptr<const std::string>;

class JetFile {
public:
    // Reads the header page from source and checks the password to open the file with (UTF-8;
    // empty: none). Throws DecodeError: NotJet without a whole Jet/ACE header page, TooLarge for
    // a file past kMaxFileBytes, Password when the password does not open the file, Encrypted
    // for an encryption the decoder cannot read (JetPageCipher.h), Damaged when the source
    // cannot be read.
    explicit JetFile(std::unique_ptr<PageSource> source, std::string_view password = {});
    // A file held in memory.
    explicit JetFile(std::string bytes, std::string_view password = {});
    // The file at path, read through the standard library (Damaged when it cannot be read).
    [[nodiscard]] static JetFile FromPath(const std::string& path, std::string_view password = {});

    JetFile(JetFile&&) noexcept;
    JetFile& operator=(JetFile&&) noexcept;
    ~JetFile();

    [[nodiscard]] JetFormat Format() const noexcept { return mFormat; }
    [[nodiscard]] bool IsJet3() const noexcept { return mFormat == JetFormat::Jet3; }
    [[nodiscard]] std::size_t PageSize() const noexcept { return mPageSize; }
    [[nodiscard]] std::uint32_t PageCount() const noexcept { return mPageCount; }
    // The database key (0: none), which keys the encoding or encryption of the pages; pages are
    // decoded as they are read.
    [[nodiscard]] std::uint32_t DatabaseKey() const noexcept { return mKey; }
    // True when the header carries a database password.
    [[nodiscard]] bool HasPassword() const noexcept { return mPassword; }
    // The header page as stored, and as unmasked (the RC4-masked area in the clear).
    [[nodiscard]] std::string_view RawHeader() const noexcept { return mRawHeader; }
    [[nodiscard]] std::string_view Header() const noexcept { return *mHeader; }

    // The bytes of page n; what names the object that wants it, for the error. Throws Damaged
    // for a page past the end or one that cannot be read.
    [[nodiscard]] PageBytes Page(std::uint32_t n, const std::string& what) const;

    // How many pages the cache keeps at most (pages still held by a caller come on top).
    static constexpr std::size_t kCachedPages = 256;

private:
    struct Cache;

    std::unique_ptr<Cache> mCache;
    std::string mRawHeader;
    PageBytes mHeader;
    JetFormat mFormat = JetFormat::Jet4;
    std::size_t mPageSize = 4096;
    std::uint32_t mPageCount = 0;
    std::uint32_t mKey = 0;
    bool mPassword = false;
};

}  // namespace morvane::jetdecoder
