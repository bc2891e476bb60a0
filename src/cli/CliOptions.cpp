#include "cli/CliOptions.h"

namespace morvane {

namespace {

CliParseResult Fail(std::string message) { return CliParseResult{std::nullopt, std::move(message)}; }

}  // namespace

CliParseResult ParseCliOptions(const std::vector<std::string>& args) {
    CliOptions options;
    bool check = false;
    bool schema = false;
    bool quiet = false;
    bool verbose = false;
    bool help = false;
    bool version = false;
    bool user = false;
    std::vector<std::string> positional;
    bool optionsEnded = false;

    for (std::size_t at = 0; at < args.size(); ++at) {
        const std::string& arg = args[at];
#ifdef _WIN32
        // On Windows "/?" asks for help, as with the system's own commands.
        if (!optionsEnded && arg == "/?") {
            help = true;
            continue;
        }
#endif
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // An option with a value: "--name VALUE" or "--name=VALUE".
        const std::string::size_type equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        if (name == "--table-prefix" || name == "--query-prefix" || name == "--reader") {
            std::string value;
            if (equals != std::string::npos) {
                value = arg.substr(equals + 1);
            } else if (at + 1 < args.size()) {
                value = args[++at];
            } else {
                return Fail("option '" + name + "' needs a value");
            }
            if (name == "--reader") {
                if (value != "own" && value != "libmdb") {
                    return Fail("--reader takes 'own' or 'libmdb', not '" + value + "'");
                }
                options.ReaderBackend = value;
                continue;
            }
            if (value.empty()) return Fail("the value of " + name + " is empty");
            (name == "--table-prefix" ? options.TablePrefixes : options.QueryPrefixes).push_back(value);
            continue;
        }
        if (arg[1] == '-') {
            if (arg == "--check") check = true;
            else if (arg == "--user") user = true;
            else if (arg == "--schema") schema = true;
            else if (arg == "--quiet") quiet = true;
            else if (arg == "--verbose") verbose = true;
            else if (arg == "--help") help = true;
            else if (arg == "--version") version = true;
            else return Fail("unknown option '" + arg + "'");
        } else {
            for (std::size_t i = 1; i < arg.size(); ++i) {
                switch (arg[i]) {
                case 'q': quiet = true; break;
                case 'v': verbose = true; break;
                case 'h': help = true; break;
                default: return Fail(std::string("unknown option '-") + arg[i] + "'");
                }
            }
        }
    }

    // --help and --version answer whatever else the line holds.
    if (help) {
        options.Mode = CliMode::Help;
        return CliParseResult{options, {}};
    }
    if (version) {
        options.Mode = CliMode::Version;
        return CliParseResult{options, {}};
    }
    if (check && schema) return Fail("--check and --schema cannot be used together");
    if (quiet && verbose) return Fail("--quiet and --verbose cannot be used together");
    if (user && !schema) return Fail("--user is for --schema only");
    if (positional.empty()) return Fail("no DATABASE given");
    if (positional.size() > 2) return Fail("too many arguments (expected DATABASE [DIRECTORY])");
    if (schema && positional.size() == 2) return Fail("--schema takes no DIRECTORY");
    if (positional[0].empty()) return Fail("the DATABASE path is empty");
    if (positional.size() == 2 && positional[1].empty()) return Fail("the DIRECTORY path is empty");

    options.Mode = schema ? CliMode::Schema : check ? CliMode::Check : CliMode::Generate;
    options.Verbosity = quiet ? CliVerbosity::Quiet : verbose ? CliVerbosity::Verbose : CliVerbosity::Normal;
    options.UserObjectsOnly = user;
    options.Database = positional[0];
    if (positional.size() == 2) options.Directory = positional[1];
    return CliParseResult{options, {}};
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
           "                 case); may be given more than once; default: tbl\n"
           "  --query-prefix P\n"
           "                 the same for queries; default: qry\n"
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
           "Without -q, each module's contents are summed up after it is written. Trace\n"
           "lines (errors and warnings of the generator) go to standard error only with -v;\n"
           "they are always in the log file. Messages have the form\n"
           "  morvane-gen: FILE: cause (error N)\n"
           "\n"
           "On a terminal a progress line is shown on standard error, and a locked module asks\n"
           "  File PATH is locked! [A]bort, [R]etry, [I]gnore?\n"
           "(without a terminal the answer is Abort). Ctrl-C, SIGTERM and SIGHUP stop the run\n"
           "after the current table or query (or at the question); the partly written modules\n"
           "stay. A second one ends at once. --check writes no file at all.\n"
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
