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
    std::vector<std::string> positional;
    bool optionsEnded = false;

    for (const std::string& arg : args) {
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
        } else if (arg[1] == '-') {
            if (arg == "--check") check = true;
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
    if (positional.empty()) return Fail("no DATABASE given");
    if (positional.size() > 2) return Fail("too many arguments (expected DATABASE [DIRECTORY])");
    if (schema && positional.size() == 2) return Fail("--schema takes no DIRECTORY");
    if (positional[0].empty()) return Fail("the DATABASE path is empty");
    if (positional.size() == 2 && positional[1].empty()) return Fail("the DIRECTORY path is empty");

    options.Mode = schema ? CliMode::Schema : check ? CliMode::Check : CliMode::Generate;
    options.Verbosity = quiet ? CliVerbosity::Quiet : verbose ? CliVerbosity::Verbose : CliVerbosity::Normal;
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
           "                 parameters\n"
           "  -q, --quiet    print errors only\n"
           "  -v, --verbose  also print the generated text as it is produced\n"
           "  -h, --help     print this help and exit\n"
           "      --version  print the version and exit\n"
           "\n"
           "On a terminal a progress line is shown on standard error, and a locked module asks\n"
           "  File PATH is locked! [A]bort, [R]etry, [I]gnore?\n"
           "(without a terminal the answer is Abort). Ctrl-C stops the run after the current\n"
           "table or query; the partly written modules stay. A second Ctrl-C ends at once.\n"
           "\n"
           "Exit status:\n"
           "  0    modules written (with --check: both up to date)\n"
           "  1    --check found differences\n"
           "  2    usage error\n"
           "  3    the database could not be opened\n"
           "  4    a module could not be written (a failure, or Abort on a locked module)\n"
           "  130  cancelled by Ctrl-C\n";
}

std::string CliVersionText() { return std::string("morvane-gen ") + MORVANE_VERSION; }

}  // namespace morvane
