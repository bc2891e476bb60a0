#include "text/Secret.h"

#include <cstring>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <string.h>  // explicit_bzero
#endif

namespace morvane {

void SecureWipe(void* data, std::size_t size) noexcept {
    if (data == nullptr || size == 0) return;
#ifdef _WIN32
    ::SecureZeroMemory(data, size);
#else
    ::explicit_bzero(data, size);
#endif
}

void SecureWipe(std::string& text) noexcept {
    SecureWipe(text.data(), text.capacity());
    text.clear();
}

void SecureWipe(Text& text) noexcept {
    SecureWipe(text.data(), text.capacity() * sizeof(char16_t));
    text.clear();
}

// The bytes on the heap, of a fixed size, cleared before they are given back.
class Secret::Bytes {
public:
    explicit Bytes(std::size_t size) : mSize(size), mData(new char[size == 0 ? 1 : size]) {}
    ~Bytes() { SecureWipe(mData.get(), mSize); }
    Bytes(const Bytes&) = delete;
    Bytes& operator=(const Bytes&) = delete;
    [[nodiscard]] char* Data() noexcept { return mData.get(); }
    [[nodiscard]] std::string_view View() const noexcept { return {mData.get(), mSize}; }

private:
    std::size_t mSize;
    std::unique_ptr<char[]> mData;
};

std::size_t Secret::Size() const noexcept { return mBytes ? mBytes->View().size() : 0; }

std::string_view Secret::Utf8() const noexcept { return mBytes ? mBytes->View() : std::string_view(); }

Secret Secret::FromUtf8(std::string_view utf8) {
    Secret secret;
    if (utf8.empty()) return secret;
    auto bytes = std::make_shared<Bytes>(utf8.size());
    std::memcpy(bytes->Data(), utf8.data(), utf8.size());
    secret.mBytes = std::move(bytes);
    return secret;
}

Secret Secret::Take(std::string& utf8) {
    Secret secret = FromUtf8(utf8);
    SecureWipe(utf8);
    return secret;
}

namespace {

// The code points of UTF-16 text, one at a time: a pair as one, an unpaired surrogate as U+FFFD.
template <class Each>
void ForEachCodePoint(TextView text, Each&& each) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t unit = text[i];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            each(0x10000 + ((unit - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
            ++i;
        } else {
            each(high || low ? char32_t(0xFFFD) : unit);
        }
    }
}

std::size_t Utf8Length(char32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }

}  // namespace

// Measured first, then written into its one buffer: no growing string leaves a copy behind.
Secret Secret::FromText(TextView text) {
    std::size_t size = 0;
    ForEachCodePoint(text, [&](char32_t cp) { size += Utf8Length(cp); });
    Secret secret;
    if (size == 0) return secret;
    auto bytes = std::make_shared<Bytes>(size);
    auto* out = reinterpret_cast<unsigned char*>(bytes->Data());
    ForEachCodePoint(text, [&](char32_t cp) {
        const std::size_t n = Utf8Length(cp);
        static constexpr unsigned char kLead[] = {0, 0, 0xC0, 0xE0, 0xF0};
        for (std::size_t k = n; k > 1; --k) {
            out[k - 1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
            cp >>= 6;
        }
        out[0] = static_cast<unsigned char>(n == 1 ? cp : (kLead[n] | cp));
        out += n;
    });
    secret.mBytes = std::move(bytes);
    return secret;
}

namespace {

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t'; }

char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

// Where the key of the connection string's part at `at` ends with "PWD" (spaces around it
// allowed) and its '=' follows: the position after the '='; npos otherwise.
std::size_t PasswordValueAt(TextView connect, std::size_t at) {
    while (at < connect.size() && IsSpace(connect[at])) ++at;
    static constexpr char16_t kKey[] = u"PWD";
    for (std::size_t k = 0; k < 3; ++k, ++at) {
        if (at >= connect.size() || Upper(connect[at]) != kKey[k]) return TextView::npos;
    }
    while (at < connect.size() && IsSpace(connect[at])) ++at;
    if (at >= connect.size() || connect[at] != u'=') return TextView::npos;
    return at + 1;
}

// The end of the value that starts at `at`: its closing brace when it is braced ("}}" stands for
// a brace inside), else the next ';'.
std::size_t ValueEnd(TextView connect, std::size_t at) {
    std::size_t start = at;
    while (start < connect.size() && IsSpace(connect[start])) ++start;
    if (start < connect.size() && connect[start] == u'{') {
        for (std::size_t i = start + 1; i < connect.size(); ++i) {
            if (connect[i] != u'}') continue;
            if (i + 1 < connect.size() && connect[i + 1] == u'}') {
                ++i;
                continue;
            }
            return i + 1;
        }
        return connect.size();
    }
    const std::size_t semicolon = connect.find(u';', at);
    return semicolon == TextView::npos ? connect.size() : semicolon;
}

}  // namespace

Text MaskConnectPassword(TextView connect) {
    Text masked;
    std::size_t at = 0;  // the start of the current part
    for (;;) {
        const std::size_t value = PasswordValueAt(connect, at);
        std::size_t next;
        if (value != TextView::npos) {
            const std::size_t end = ValueEnd(connect, value);
            masked.append(connect.substr(at, value - at));
            masked.append(u"***");
            at = end;
            next = connect.find(u';', end);
            masked.append(connect.substr(end, next == TextView::npos ? TextView::npos : next - end));
        } else {
            next = connect.find(u';', at);
            masked.append(connect.substr(at, next == TextView::npos ? TextView::npos : next - at));
        }
        if (next == TextView::npos) break;
        masked.push_back(u';');
        at = next + 1;
    }
    return masked;
}

}  // namespace morvane
