#pragma once
// Standard output and standard error of the program, with the one status line that a terminal
// shows on standard error: every other line first clears it, and it is drawn again after.
// Names from the database and lines of existing modules pass through here: control characters
// (other than tab and, in raw text, line feed) are shown as ^X or <U+XXXX>, so that no text of
// a file can drive the terminal.

#include <ostream>
#include <string>
#include <string_view>

namespace morvane {

class Console {
public:
    Console(std::ostream& out, std::ostream& err, bool errIsTerminal);

    // One line (the line feed is added).
    void Out(std::string_view line);
    void Err(std::string_view line);
    // Raw text on standard output, as given.
    void OutRaw(std::string_view text);
    // A question on standard error, without line end; the status line stays hidden until the
    // next line.
    void Ask(std::string_view question);

    // Replaces the status line; nothing when standard error is no terminal.
    void Status(std::string_view text);
    // Removes the status line for good.
    void ClearStatus();

    [[nodiscard]] bool ErrIsTerminal() const noexcept { return mErrIsTerminal; }
    // The text with its control characters made visible (UTF-8 in and out).
    [[nodiscard]] static std::string Visible(std::string_view text, bool keepLineFeeds);
    // Standard output for long texts written piece by piece (no status line is shown meanwhile).
    [[nodiscard]] std::ostream& OutStream() noexcept { return mOut; }
    void Flush();

private:
    void Hide();
    void Show();

    std::ostream& mOut;
    std::ostream& mErr;
    bool mErrIsTerminal;
    std::string mStatus;
    bool mShown = false;
};

}  // namespace morvane
