#include "cli/Console.h"

namespace morvane {

std::string Console::Visible(std::string_view text, bool keepLineFeeds) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\t' || (c == '\n' && keepLineFeeds)) {
            shown += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            shown += '^';
            shown += static_cast<char>(c ^ 0x40);
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // U+0080..U+009F, the C1 controls (U+009B starts a terminal command).
            static constexpr char kHex[] = "0123456789ABCDEF";
            const auto unit = static_cast<unsigned char>(text[i + 1]);
            shown += "<U+00";
            shown += kHex[unit >> 4];
            shown += kHex[unit & 0xF];
            shown += '>';
            ++i;
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

Console::Console(std::ostream& out, std::ostream& err, bool errIsTerminal)
    : mOut(out), mErr(err), mErrIsTerminal(errIsTerminal) {}

void Console::Hide() {
    if (mShown) {
        mErr << "\r\x1b[K";
        mErr.flush();
        mShown = false;
    }
}

void Console::Show() {
    if (mErrIsTerminal && !mStatus.empty()) {
        mErr << mStatus;
        mErr.flush();
        mShown = true;
    }
}

void Console::Out(std::string_view line) {
    Hide();
    mOut << Visible(line, false) << '\n';
    if (mShown || !mStatus.empty()) {
        mOut.flush();
        Show();
    }
}

void Console::OutRaw(std::string_view text) {
    Hide();
    mOut << Visible(text, true);
    if (!mStatus.empty()) {
        mOut.flush();
        Show();
    }
}

void Console::Err(std::string_view line) {
    Hide();
    mErr << Visible(line, false) << '\n';
    mErr.flush();
    Show();
}

void Console::Ask(std::string_view question) {
    Hide();
    mOut.flush();
    mErr << Visible(question, false);
    mErr.flush();
}

void Console::Status(std::string_view text) {
    if (!mErrIsTerminal) return;
    Hide();
    mStatus = text;
    Show();
}

void Console::ClearStatus() {
    Hide();
    mStatus.clear();
}

void Console::Flush() {
    mOut.flush();
    mErr.flush();
}

}  // namespace morvane
