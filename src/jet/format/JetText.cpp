#include "jet/format/JetText.h"

#include "jet/decoder/JetText.h"

namespace morvane::jetreader {

// One decoding of Jet text for the whole program: the decoder's.

void AppendJetTextUtf8(std::string& out, std::u16string& units, std::string_view raw, bool jet3) {
    jetdecoder::AppendJetTextUtf8(out, units, raw, jet3);
}

void AssignJetTextUnits(std::u16string& out, std::string_view raw, bool jet3) {
    jetdecoder::AssignJetTextUnits(out, raw, jet3);
}

std::string Jet4TextToUtf8(std::string_view raw) { return jetdecoder::Jet4TextToUtf8(raw); }

std::string AnsiTextToUtf8(std::string_view raw) { return jetdecoder::AnsiTextToUtf8(raw); }

}  // namespace morvane::jetreader
