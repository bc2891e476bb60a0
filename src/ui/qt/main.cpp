// The program: --help and --version are answered without a window; start-up runs inside the
// application object; a start without a display says so in one line; an unhandled failure is
// shown before the program ends.
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "ui/About.h"
#include "ui/qt/modMain.h"

namespace {

// What Qt says while the application object is made: kept back, so that a start without a
// display ends with one line of ours instead of Qt's several (and its abort).
std::vector<std::string>& HeldMessages() {
    static std::vector<std::string> held;
    return held;
}

void WriteText(const morvane::Text& text, std::FILE* to) {
    const std::string bytes = morvane::TextToUtf8(text);
    std::fwrite(bytes.data(), 1, bytes.size(), to);
    std::fflush(to);
}

// Why no window can be shown, in a few words.
morvane::Text NoDisplayCause() {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if ((display == nullptr || *display == '\0') && (wayland == nullptr || *wayland == '\0') &&
        (platform == nullptr || *platform == '\0')) {
        return u"there is no display (DISPLAY is not set)";
    }
    if (display != nullptr && *display != '\0') {
        return u"the display " + morvane::Utf8ToText(display) + u" cannot be reached";
    }
    return u"no display could be opened";
}

void HoldMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) {
        WriteText(morvane::NoDisplayText(NoDisplayCause()), stderr);
        ::_exit(EXIT_FAILURE);
    }
    HeldMessages().push_back(message.toStdString());
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<morvane::Text> args;
    for (int i = 1; i < argc; ++i) args.push_back(morvane::Utf8ToText(argv[i]));
    const morvane::WindowArguments parsed = morvane::ParseWindowArguments(args);
    if (parsed.What == morvane::WindowArguments::Action::PrintHelp) {
        WriteText(morvane::WindowUsageText(), stdout);
        return EXIT_SUCCESS;
    }
    if (parsed.What == morvane::WindowArguments::Action::PrintVersion) {
        WriteText(morvane::WindowVersionText(), stdout);
        return EXIT_SUCCESS;
    }
    const QtMessageHandler previous = qInstallMessageHandler(HoldMessage);
    morvane::CMorvaneApplication app(argc, argv);
    qInstallMessageHandler(previous);
    for (const std::string& message : HeldMessages()) std::fprintf(stderr, "%s\n", message.c_str());
    HeldMessages().clear();
    try {
        morvane::Main();
    } catch (...) {
        morvane::ShowUnhandledFailure(morvane::RecordOfCurrentException());
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
