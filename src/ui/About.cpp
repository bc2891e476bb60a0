#include "ui/About.h"

namespace morvane {

Text ProgramVersion() {
    const char* version = MORVANE_VERSION;
    return Utf8ToText(version);
}

Text AboutText(const Text& logPath, TextView lineEnd) {
    const Text end(lineEnd);
    return u"Morvane " + ProgramVersion() + end + end +
           u"Writes the Visual Basic modules modDbTblDefs.bas and modDbQryDefs.bas from an Access/Jet database." + end +
           end + u"Licence: " + kLicenceName + end + u"Log file: " + (logPath.empty() ? Text(u"none") : logPath) + end +
           end + u"The same from a shell or a build server: morvane-gen (morvane-gen --help).";
}

WindowArguments ParseWindowArguments(const std::vector<Text>& args) {
    WindowArguments result;
    for (const Text& arg : args) {
        if (arg == u"--help" || arg == u"-h"
#ifdef _WIN32
            || arg == u"/?"
#endif
        ) {
            result.What = WindowArguments::Action::PrintHelp;
            return result;
        }
        if (arg == u"--version") result.What = WindowArguments::Action::PrintVersion;
    }
    return result;
}

Text WindowUsageText() {
    return u"Usage: morvane [--help] [--version]\n"
           u"\n"
           u"Opens the Morvane window: choose an Access/Jet database with Open, the output\n"
           u"directory in the directory list, then Run writes modDbTblDefs.bas and\n"
           u"modDbQryDefs.bas there (an existing module is first moved to its numbered backup).\n"
           u"Prefixes... sets the table and query prefixes in morvane.ini beside the database.\n"
           u"\n"
           u"  -h, --help     print this help and exit\n"
           u"      --version  print the version and exit\n"
           u"\n"
           u"The same without a window, for shells and build servers: morvane-gen --help.\n";
}

Text WindowVersionText() { return u"morvane " + ProgramVersion() + u"\n"; }

Text NoDisplayText(const Text& cause) {
    return u"morvane: cannot open the window: " + cause + u"; morvane-gen writes the modules without one\n";
}

}  // namespace morvane
