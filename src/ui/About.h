#pragma once
// What the window says about itself: the About box, and the lines of morvane --help and
// --version. The licence's name is kept here and nowhere else.

#include <vector>

#include "text/Text.h"

namespace morvane {

// The licence of Morvane's own code.
inline constexpr const char16_t* kLicenceName = u"MIT";

// The program's version ("1.4.0").
[[nodiscard]] Text ProgramVersion();

// The About box: the version, what the program does, the licence and where the log is (empty
// logPath: there is none), with lines ended by lineEnd.
[[nodiscard]] Text AboutText(const Text& logPath, TextView lineEnd);

// What morvane does with its arguments: open the window, or print a text and end.
struct WindowArguments {
    enum class Action { OpenWindow, PrintHelp, PrintVersion, UsageError };
    Action What = Action::OpenWindow;
    Text Unknown;  // UsageError: the argument not understood
};
// args: the arguments after the program name; the toolkit's own options (-platform …, -display
// …) are left to it, so only --help, -h, --version (and on Windows /?) are looked at.
[[nodiscard]] WindowArguments ParseWindowArguments(const std::vector<Text>& args);
// The text of morvane --help and --version (ends with a line feed).
[[nodiscard]] Text WindowUsageText();
[[nodiscard]] Text WindowVersionText();
// The one line for a start without a display (ends with a line feed).
[[nodiscard]] Text NoDisplayText(const Text& cause);

}  // namespace morvane
