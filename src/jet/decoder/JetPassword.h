#pragma once
// The engine's check of a given database password against the one a Jet 3 or Jet 4 header
// holds (jet/format/DatabaseHeader.h: where it lies and how it is masked). The engine compares
// letter case and all, and of a longer password it takes the first 20 characters, as many as the
// field holds. ACE files keep no password here: theirs is the key of their encryption
// (JetAceCrypto.h).

#include <string_view>

#include "jet/decoder/JetFile.h"

namespace morvane::jetdecoder {

// True when the password (UTF-8) opens the file whose unmasked header is given: the file has
// none, or the password's first 20 characters are the stored one exactly. A Jet 3 password with
// a character that Windows-1252 cannot hold matches nothing.
[[nodiscard]] bool DatabasePasswordMatches(JetFormat format, std::string_view header, std::string_view password);

}  // namespace morvane::jetdecoder
