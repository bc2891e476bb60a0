#pragma once
// One Jet file held in memory: the format read from its header page and checked access to its
// pages. Every page number is checked against the file's page count before its bytes are
// handed out; a page past the end is an error naming the object that pointed at it.

#include <cstdint>
#include <string>
#include <string_view>

namespace morvane::jetdecoder {

// The format code at 0x14 of the header page.
enum class JetFormat : std::uint8_t {
    Jet3 = 0,  // 2 KB pages
    Jet4 = 1,  // 4 KB pages, as all the ACE formats
    Ace12 = 2,
    Ace14 = 3,
    Ace15 = 4,
    Ace16 = 5,
    Ace17 = 6,
};

// Page types (first byte of a page).
inline constexpr std::uint8_t kPageData = 0x01;
inline constexpr std::uint8_t kPageTableDef = 0x02;
inline constexpr std::uint8_t kPageUsageMap = 0x05;

class JetFile {
public:
    // Takes the file's bytes and the password to open it with (UTF-8; empty: none). Throws
    // DecodeError: NotJet without a whole Jet/ACE header page, Password when the password does
    // not open the file, Encrypted for an encryption the decoder cannot read (JetPageCipher.h).
    explicit JetFile(std::string bytes, std::string_view password = {});
    // Reads the file at path first (Damaged when it cannot be read).
    [[nodiscard]] static JetFile FromPath(const std::string& path, std::string_view password = {});

    [[nodiscard]] JetFormat Format() const noexcept { return mFormat; }
    [[nodiscard]] bool IsJet3() const noexcept { return mFormat == JetFormat::Jet3; }
    [[nodiscard]] std::size_t PageSize() const noexcept { return mPageSize; }
    [[nodiscard]] std::uint32_t PageCount() const noexcept { return mPageCount; }
    // The database key (0: none), which keys the encoding or encryption of the pages; the pages
    // are decoded on open.
    [[nodiscard]] std::uint32_t DatabaseKey() const noexcept { return mKey; }
    // True when the header carries a database password.
    [[nodiscard]] bool HasPassword() const noexcept { return mPassword; }
    // The header page as stored, and as unmasked (the RC4-masked area in the clear).
    [[nodiscard]] std::string_view RawHeader() const noexcept { return mRawHeader; }
    [[nodiscard]] std::string_view Header() const { return Page(0, "header"); }

    // The bytes of page n; what names the object that wants it, for the error. Throws Damaged
    // for a page past the end.
    [[nodiscard]] std::string_view Page(std::uint32_t n, const std::string& what) const;

private:
    std::string mBytes;
    std::string mRawHeader;
    JetFormat mFormat = JetFormat::Jet4;
    std::size_t mPageSize = 4096;
    std::uint32_t mPageCount = 0;
    std::uint32_t mKey = 0;
    bool mPassword = false;
};

// RC4 over data in place with the given key (the header mask and the page scrambling).
void Rc4(std::string_view key, char* data, std::size_t size);

}  // namespace morvane::jetdecoder
