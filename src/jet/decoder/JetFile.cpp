#include "jet/decoder/JetFile.h"

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>

#include "jet/decoder/JetBytes.h"
#include "jet/decoder/JetDecodeError.h"
#include "jet/decoder/JetPageCipher.h"
#include "jet/decoder/JetPassword.h"

namespace morvane::jetdecoder {

namespace {

constexpr std::size_t kMaskStart = 0x18;
constexpr std::size_t kKeyAt = 0x3e;
// The fixed key of the header mask.
constexpr char kHeaderKey[] = {static_cast<char>(0xc7), static_cast<char>(0xda), 0x39, 0x6b};

[[noreturn]] void NotJet(const std::string& why) { throw DecodeError(DecodeErrorKind::NotJet, why); }

}  // namespace

void Rc4(std::string_view key, char* data, std::size_t size) {
    std::array<std::uint8_t, 256> s{};
    for (int i = 0; i < 256; ++i) s[i] = static_cast<std::uint8_t>(i);
    if (key.empty()) return;
    std::uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
        j = static_cast<std::uint8_t>(j + s[i] + static_cast<std::uint8_t>(key[i % key.size()]));
        std::swap(s[i], s[j]);
    }
    std::uint8_t a = 0, b = 0;
    for (std::size_t k = 0; k < size; ++k) {
        a = static_cast<std::uint8_t>(a + 1);
        b = static_cast<std::uint8_t>(b + s[a]);
        std::swap(s[a], s[b]);
        data[k] = static_cast<char>(static_cast<std::uint8_t>(data[k]) ^ s[static_cast<std::uint8_t>(s[a] + s[b])]);
    }
}

JetFile::JetFile(std::string bytes, std::string_view password) : mBytes(std::move(bytes)) {
    const std::string_view b(mBytes);
    if (b.size() < 0x100 || bytes::U32(b, 0) != 0x100) NotJet("not a Jet database file");
    const std::string_view engine = b.substr(4, 15);
    if (engine != "Standard Jet DB" && engine != "Standard ACE DB") NotJet("not a Jet database file");
    const std::uint32_t version = bytes::U8(b, 0x14);
    if (version > static_cast<std::uint32_t>(JetFormat::Ace17)) NotJet("unknown Jet format " + std::to_string(version));
    mFormat = static_cast<JetFormat>(version);
    mPageSize = mFormat == JetFormat::Jet3 ? 2048 : 4096;
    if (b.size() < mPageSize) NotJet("file too short");
    // A file cut short past its header is a damaged Jet file: its pages are missing.
    mPageCount = static_cast<std::uint32_t>(std::min<std::size_t>(b.size() / mPageSize, 0xFFFFFFFFu));

    mRawHeader.assign(mBytes, 0, mPageSize);
    const std::size_t masked = IsJet3() ? 126 : 128;
    Rc4(std::string_view(kHeaderKey, sizeof kHeaderKey), mBytes.data() + kMaskStart, masked);
    const std::string_view h(mBytes.data(), mPageSize);
    mKey = bytes::U32(h, kKeyAt);
    mPassword = HasDatabasePassword(mFormat, h);
    // The password is checked and the pages after the header decoded with the file's cipher.
    if (const auto cipher = OpenPageCipher(mFormat, h, password)) {
        for (std::uint32_t n = 1; n < mPageCount; ++n) cipher->Apply(n, mBytes.data() + n * mPageSize, mPageSize);
    }
}

JetFile JetFile::FromPath(const std::string& path, std::string_view password) {
    std::ifstream in(path, std::ios::binary);
    if (!in) ThrowDamaged("the file cannot be read");
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) ThrowDamaged("the file cannot be read");
    return JetFile(std::move(bytes), password);
}

std::string_view JetFile::Page(std::uint32_t n, const std::string& what) const {
    if (n >= mPageCount)
        ThrowDamaged(what + ": page " + std::to_string(n) + " past the end of the file (" + std::to_string(mPageCount) +
                     " pages)");
    return std::string_view(mBytes).substr(static_cast<std::size_t>(n) * mPageSize, mPageSize);
}

}  // namespace morvane::jetdecoder
