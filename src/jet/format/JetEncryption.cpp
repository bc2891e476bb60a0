#include "jet/format/JetEncryption.h"

namespace morvane::jetformat::encryption {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// name="value" pairs from p up to the end of the tag.
bool ReadAttributes(std::string_view xml, std::size_t p, Attributes& out) {
    for (;;) {
        while (p < xml.size() && IsSpace(xml[p])) ++p;
        if (p >= xml.size()) return false;
        if (xml[p] == '>' || xml[p] == '/') return true;
        const std::size_t eq = xml.find('=', p);
        if (eq == std::string_view::npos || eq + 1 >= xml.size()) return false;
        std::string_view key = xml.substr(p, eq - p);
        while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
        const char quote = xml[eq + 1];
        if (quote != '"' && quote != '\'') return false;
        const std::size_t close = xml.find(quote, eq + 2);
        if (close == std::string_view::npos) return false;
        out.emplace(std::string(key), std::string(xml.substr(eq + 2, close - eq - 2)));
        p = close + 1;
    }
}

}  // namespace

bool FindElement(std::string_view xml, std::string_view name, Attributes& out) {
    std::size_t at = 0;
    while ((at = xml.find('<', at)) != std::string_view::npos) {
        ++at;
        std::size_t end = at;
        while (end < xml.size() && !IsSpace(xml[end]) && xml[end] != '>' && xml[end] != '/') ++end;
        std::string_view tag = xml.substr(at, end - at);
        const std::size_t colon = tag.find(':');
        if (colon != std::string_view::npos) tag.remove_prefix(colon + 1);
        if (tag == name) return ReadAttributes(xml, end, out);
    }
    return false;
}

bool DecodeBase64(std::string_view text, std::string& out) {
    out.clear();
    std::uint32_t acc = 0;
    int bits = 0;
    std::size_t pad = 0;
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        else if (c >= '0' && c <= '9') v = c - '0' + 52;
        else if (c == '+') v = 62;
        else if (c == '/') v = 63;
        else if (c == '=') {
            ++pad;
            continue;
        } else if (IsSpace(c)) continue;
        else return false;
        if (pad != 0) return false;  // data after the padding
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    return pad <= 2 && bits < 6;
}

}  // namespace morvane::jetformat::encryption
