#include "cli/CliOptions.h"

#include "platform/LogFile.h"

namespace morvane {

namespace {

CliParseResult Fail(std::string message) { return CliParseResult{std::nullopt, std::move(message)}; }

// What the arguments said, before the checks of their combination.
struct GivenArgs {
    CliOptions Options;
    bool Check = false;
    bool Schema = false;
    bool Quiet = false;
    bool Verbose = false;
    bool Help = false;
    bool Version = false;
    bool User = false;
    std::vector<std::string> Positional;
};

// The value of an option at args[at]: after its '=', else the next argument (at moves on to
// it); empty optional when there is none.
std::optional<std::string> OptionValue(const std::vector<std::string>& args, std::size_t& at,
                                       std::string::size_type equals) {
    if (equals != std::string::npos) return args[at].substr(equals + 1);
    if (at + 1 < args.size()) return args[++at];
    return std::nullopt;
}

// An option with a value ("--name VALUE" or "--name=VALUE"): true when the argument was one; an
// error's message when it was one that failed.
bool TakeValueOption(const std::vector<std::string>& args, std::size_t& at, GivenArgs& given, std::string& error) {
    const std::string& arg = args[at];
    const std::string::size_type equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    // A password never comes on the command line, where every user's process list shows it.
    if (name == "--password" || name == "--pwd" || name == "--passwd") {
        error = "there is no option " + name +
                ": a password on the command line shows in the list of processes; give it with"
                " --password-file FILE or MORVANE_PASSWORD, or type it when asked";
        return true;
    }
    if (name == "--password-file") {
        const std::optional<std::string> value = OptionValue(args, at, equals);
        if (!value) error = "option '--password-file' needs a value";
        else if (value->empty()) error = "the value of --password-file is empty";
        else given.Options.PasswordFile = *value;
        return true;
    }
    if (name == "--table-prefix" || name == "--query-prefix") {
        const std::optional<std::string> value = OptionValue(args, at, equals);
        if (!value) {
            error = "option '" + name + "' needs a value";
            return true;
        }
        // An empty prefix is one too: every user table (query) qualifies, its whole name the stem.
        (name == "--table-prefix" ? given.Options.TablePrefixes : given.Options.QueryPrefixes).push_back(*value);
        return true;
    }
    return false;
}

// A switch ("--check", "-qv"); the error's message when it is none we know.
std::string TakeSwitch(const std::string& arg, GivenArgs& given) {
    if (arg[1] == '-') {
        if (arg == "--check") given.Check = true;
        else if (arg == "--user") given.User = true;
        else if (arg == "--schema") given.Schema = true;
        else if (arg == "--quiet") given.Quiet = true;
        else if (arg == "--verbose") given.Verbose = true;
        else if (arg == "--help") given.Help = true;
        else if (arg == "--version") given.Version = true;
        else if (arg == "--no-prompt") given.Options.NoPrompt = true;
        // Only the name: what follows '=' may be something that was never meant to be shown.
        else return "unknown option '" + arg.substr(0, arg.find('=')) + "'";
        return {};
    }
    for (std::size_t i = 1; i < arg.size(); ++i) {
        switch (arg[i]) {
        case 'q': given.Quiet = true; break;
        case 'v': given.Verbose = true; break;
        case 'h': given.Help = true; break;
        default: return std::string("unknown option '-") + arg[i] + "'";
        }
    }
    return {};
}

// The options from what was given, or why they do not go together.
CliParseResult Combine(GivenArgs given) {
    CliOptions& options = given.Options;
    const std::vector<std::string>& positional = given.Positional;
    // --help and --version answer whatever else the line holds.
    if (given.Help) {
        options.Mode = CliMode::Help;
        return CliParseResult{options, {}};
    }
    if (given.Version) {
        options.Mode = CliMode::Version;
        return CliParseResult{options, {}};
    }
    if (given.Check && given.Schema) return Fail("--check and --schema cannot be used together");
    if (given.Quiet && given.Verbose) return Fail("--quiet and --verbose cannot be used together");
    if (given.User && !given.Schema) return Fail("--user is for --schema only");
    if (positional.empty()) return Fail("no DATABASE given");
    if (positional.size() > 2) return Fail("too many arguments (expected DATABASE [DIRECTORY])");
    if (given.Schema && positional.size() == 2) return Fail("--schema takes no DIRECTORY");
    if (positional[0].empty()) return Fail("the DATABASE path is empty");
    if (positional.size() == 2 && positional[1].empty()) return Fail("the DIRECTORY path is empty");

    options.Mode = given.Schema ? CliMode::Schema : given.Check ? CliMode::Check : CliMode::Generate;
    options.Verbosity = given.Quiet     ? CliVerbosity::Quiet
                        : given.Verbose ? CliVerbosity::Verbose
                                        : CliVerbosity::Normal;
    options.UserObjectsOnly = given.User;
    options.Database = positional[0];
    if (positional.size() == 2) options.Directory = positional[1];
    return CliParseResult{options, {}};
}

}  // namespace

CliParseResult ParseCliOptions(const std::vector<std::string>& args) {
    GivenArgs given;
    bool optionsEnded = false;
    for (std::size_t at = 0; at < args.size(); ++at) {
        const std::string& arg = args[at];
#ifdef _WIN32
        // On Windows "/?" asks for help, as with the system's own commands.
        if (!optionsEnded && arg == "/?") {
            given.Help = true;
            continue;
        }
#endif
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            given.Positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string error;
        if (!TakeValueOption(args, at, given, error)) error = TakeSwitch(arg, given);
        if (!error.empty()) return Fail(error);
    }
    return Combine(std::move(given));
}

std::string CliUsageText() {
    return "Usage: morvane-gen [options] DATABASE [DIRECTORY]\n"
           "\n"
           "Writes modDbTblDefs.bas and modDbQryDefs.bas for the Access/Jet database DATABASE\n"
           "into DIRECTORY (default: the current directory). An existing module is first moved\n"
           "to its numbered backup beside it (modDbTblDefs.basbak0, ...bak1, ...).\n"
           "\n"
           "Options:\n"
           "  --check        write nothing; compare what would be written with the modules in\n"
           "                 DIRECTORY (the header's generation-time line is ignored), print a\n"
           "                 unified diff of each module that differs\n"
           "  --schema       print what the database shows the generator, as JSON on standard\n"
           "                 output: tables with fields and properties, whether each qualifies\n"
           "                 and is a type table (and what it lacks), queries with fields and\n"
           "                 parameters, and for each object that does not qualify the\n"
           "                 reason (\"prefix\", \"system\")\n"
           "  --user         with --schema: leave out the system tables and queries\n"
           "  --table-prefix P\n"
           "                 a table qualifies when its name starts with P (without letter\n"
           "                 case); may be given more than once; default: tbl. An empty P\n"
           "                 ('') lets every user table qualify, its whole name the stem\n"
           "  --query-prefix P\n"
           "                 the same for queries; default: qry\n"
           "  --password-file FILE\n"
           "                 the database password is the first line of FILE (without its\n"
           "                 line end); default: $MORVANE_PASSWORD, else it is asked for on\n"
           "                 the terminal, without echo, when the database needs one\n"
           "  --no-prompt    never ask for a password: without one, a protected database\n"
           "                 fails with error 3031 (as it does when there is no terminal)\n"
           "  -q, --quiet    print errors only\n"
           "  -v, --verbose  also print the generated text as it is produced\n"
#ifdef _WIN32
           "  -h, --help, /?\n"
           "                 print this help and exit\n"
#else
           "  -h, --help     print this help and exit\n"
#endif
           "      --version  print the version and exit\n"
           "\n"
           "The stem of a name is what follows its prefix. A stem of up to 20 characters\n"
           "is kept whole; one of 21 or more is abbreviated, whatever the prefix's length.\n"
           "The prefixes can also be kept in a file morvane.ini beside the database:\n"
           "  [prefixes]\n"
           "  table=tbl,tab\n"
           "  query=qry\n"
           "the options replace the file's list of their kind.\n"
           "\n"
           "Without -q, each module's contents are summed up after it is written, and\n"
           "each warning (a module that may not be what the engine would give) is printed\n"
           "once as 'morvane-gen: warning: ...' and counted in the summary. The trace\n"
           "lines (errors and warnings) go to standard error only with -v, in place of\n"
           "those warning lines; they are always in the log file. Messages have the form\n"
           "  morvane-gen: FILE: cause (error N)\n"
           "\n" +
           platform::LogLocationHelp("morvane-gen") +
           "\n"
           "On a terminal a progress line is shown on standard error, and a locked module asks\n"
           "  File PATH is locked! [A]bort, [R]etry, [I]gnore?\n"
           "(without a terminal the answer is Abort). Ctrl-C, SIGTERM and SIGHUP stop the run\n"
           "after the current table or query (or at the question); the partly written modules\n"
           "stay. A second one ends at once. --check writes no file at all.\n"
           "\n"
           "A password is never taken on the command line, where the list of processes\n"
           "shows it, and never written to morvane.ini; it is not shown in any output,\n"
           "trace or log. Nothing is written before the database has opened with it.\n"
           "\n"
           "Exit status:\n"
           "  0    modules written (with --check: both up to date)\n"
           "  1    --check found differences\n"
           "  2    usage error\n"
           "  3    the database could not be opened\n"
           "  4    a module could not be written (a failure, or Abort on a locked module)\n"
           "  5    modules written, but N reads failed (with --check: before comparing); the\n"
           "       modules are incomplete\n"
           "  129  stopped by SIGHUP\n"
           "  130  cancelled by Ctrl-C\n"
           "  143  stopped by SIGTERM\n";
}

std::string CliVersionText() { return std::string("morvane-gen ") + MORVANE_VERSION; }

}  // namespace morvane
