#pragma once
// The one exception type of the decoder: a kind the caller maps to its own answer, and a text
// that names the object and the page or offset that did not hold together.

#include <stdexcept>
#include <string>

namespace morvane::jetdecoder {

enum class DecodeErrorKind {
    NotJet,     // no Jet or ACE header
    Encrypted,  // an encryption the decoder cannot read (the text names it)
    Damaged,    // a structure that does not hold together
    Password,   // the password given does not open the file (or none was given)
    TooLarge,   // larger than the format allows
};

class DecodeError : public std::runtime_error {
public:
    DecodeError(DecodeErrorKind kind, const std::string& message) : std::runtime_error(message), mKind(kind) {}
    [[nodiscard]] DecodeErrorKind Kind() const noexcept { return mKind; }

private:
    DecodeErrorKind mKind;
};

[[noreturn]] inline void ThrowDamaged(const std::string& message) {
    throw DecodeError(DecodeErrorKind::Damaged, message);
}

}  // namespace morvane::jetdecoder
