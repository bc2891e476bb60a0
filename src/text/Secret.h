#pragma once
// A password and the like: bytes that are kept once, never printed, and cleared from memory when
// the last holder lets go. Copies share the one buffer, so a secret handed from the command line
// to the schema source leaves no second copy behind.
//
// Where a secret must pass through an ordinary string (a request on a pipe, a line typed on the
// terminal), SecureWipe clears that string's whole room once it has served.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "text/Text.h"

namespace morvane {

// Sets the bytes to zero in a way the compiler may not leave out.
void SecureWipe(void* data, std::size_t size) noexcept;
// Clears the string's whole room (not only its length), then empties it.
void SecureWipe(std::string& text) noexcept;
void SecureWipe(Text& text) noexcept;

// Wipes a string when the scope ends, on every way out of it.
class WipeOnExit {
public:
    explicit WipeOnExit(std::string& text) noexcept : mText(text) {}
    ~WipeOnExit() { SecureWipe(mText); }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
    std::string& mText;
};

class Secret {
public:
    Secret() = default;  // none given

    [[nodiscard]] static Secret FromUtf8(std::string_view utf8);
    // UTF-16 (a dialog's text) as UTF-8; an unpaired surrogate becomes U+FFFD, as TextToUtf8 has it.
    [[nodiscard]] static Secret FromText(TextView text);
    // Takes the bytes of a string and wipes the string.
    [[nodiscard]] static Secret Take(std::string& utf8);

    [[nodiscard]] bool Empty() const noexcept { return Size() == 0; }
    [[nodiscard]] std::size_t Size() const noexcept;
    // The bytes, valid while this secret (or a copy of it) lives.
    [[nodiscard]] std::string_view Utf8() const noexcept;

    friend bool operator==(const Secret& a, const Secret& b) noexcept { return a.Utf8() == b.Utf8(); }

private:
    class Bytes;
    std::shared_ptr<const Bytes> mBytes;
};

// A connection string (a linked table's Connect) with the value of every PWD key replaced by
// "***": "ODBC;DSN=x;UID=u;PWD=***;". Keys are compared without letter case; a value in braces
// ("PWD={a;b}") is masked to its closing brace, another one to the next ';'.
[[nodiscard]] Text MaskConnectPassword(TextView connect);

}  // namespace morvane
