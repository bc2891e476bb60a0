#include "cli/StderrLog.h"

#include "cli/Console.h"

namespace morvane {

StderrLog::StderrLog(Console& console, bool shown) : mConsole(console), mShown(shown) {}

void StderrLog::Print(const Text& rhs) {
    try {
        // One trace text may hold two lines (an error with its number below); CR LF or LF.
        std::string text = TextToUtf8(rhs);
        std::size_t start = 0;
        while (start <= text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::size_t stop = end;
            if (stop > start && text[stop - 1] == '\r') --stop;
            if (stop > start || end < text.size()) mConsole.Err(std::string_view(text).substr(start, stop - start));
            start = end + 1;
        }
    } catch (...) {
        // Printing a trace line must never end the caller's hand-over.
    }
}

void StderrLog::Error(const Text& rhs) {
    ++mErrorLines;
    if (mShown) Print(rhs);
}

void StderrLog::Trace(const Text& rhs) {
    if (mShown && rhs.rfind(u"Warn:", 0) == 0) Print(rhs);
}

}  // namespace morvane
