#include "ui/StatusText.h"

#include <string>

namespace morvane {

namespace {

Text Number(std::int64_t n) {
    const std::string digits = std::to_string(n);
    return Text(digits.begin(), digits.end());
}

// "1 error", "2 errors"
Text Counted(std::int64_t n, const Text& singular, const Text& plural) {
    return Number(n) + u" " + (n == 1 ? singular : plural);
}

Text FileNameOf(const Text& path) {
    const auto slash = path.find_last_of(u"/\\");
    return slash == Text::npos ? path : path.substr(slash + 1);
}

Text JoinAnd(const std::vector<Text>& items) {
    Text out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += i + 1 == items.size() ? u" and " : u", ";
        out += items[i];
    }
    return out;
}

Text ModuleName(RunModule module) {
    switch (module) {
    case RunModule::TblDefs: return u"modDbTblDefs.bas";
    case RunModule::QryDefs: return u"modDbQryDefs.bas";
    case RunModule::None: break;
    }
    return {};
}

// What the run was doing when it failed, with the module in it ("writing PATH").
Text StepPhrase(RunStep step, const Text& where) {
    const Text it = where.empty() ? Text(u"the module") : where;
    switch (step) {
    case RunStep::Backup: return u"moving " + it + u" aside";
    case RunStep::Create: return u"creating " + it;
    case RunStep::Write: return u"writing " + it;
    case RunStep::Close: return u"closing " + it;
    case RunStep::Walk: return where.empty() ? Text(u"reading the schema") : u"reading the schema for " + where;
    case RunStep::Open: return u"opening the database";
    case RunStep::None: break;
    }
    return where.empty() ? Text() : u"in " + where;
}

Text ErrorText(const RunOutcome& outcome) {
    if (!outcome.Error) return {};
    Text text = u"error " + Number(outcome.Error->Number);
    if (!outcome.Error->Description.empty()) text += u" (" + outcome.Error->Description + u")";
    return text;
}

Text FailureText(const RunOutcome& outcome) {
    Text text = u"Failed";
    if (outcome.State == RunState::OpenFailed) {
        text += u": the database could not be opened";
        if (!outcome.FailedPath.empty()) text += u" (" + outcome.FailedPath + u")";
    } else {
        const Text phrase = StepPhrase(
            outcome.FailedStep, outcome.FailedPath.empty() ? ModuleName(outcome.FailedModule) : outcome.FailedPath);
        if (!phrase.empty()) text += u" " + phrase;
    }
    const Text error = ErrorText(outcome);
    if (!error.empty()) text += u": " + error;
    return text;
}

// "tbl", "tbl or tab", "tbl, tab or t_"; the built-in prefix when none is given.
Text PrefixList(const std::vector<Text>& prefixes, const Text& builtIn) {
    if (prefixes.empty()) return builtIn;
    Text list;
    for (std::size_t i = 0; i < prefixes.size(); ++i) {
        if (i > 0) list += i + 1 == prefixes.size() ? u" or " : u", ";
        list += prefixes[i];
    }
    return list;
}

// Why a written module holds nothing, when the prefixes are the reason; empty otherwise.
Text PrefixHint(const ModuleCounts& counts, const Text& kind, const std::vector<Text>& prefixes, const Text& builtIn) {
    if (counts.Blocks > 0 || counts.SkippedPrefix == 0) return {};
    return u"; no " + kind + u" name starts with " + PrefixList(prefixes, builtIn) + u" (set " + kind +
           u"=PREFIX under [prefixes] in morvane.ini beside the database)";
}

}  // namespace

ProgressBarState ProgressBarOf(const RunProgress& p) {
    const bool queries = p.QueriesTotal > 0 || p.QueriesDone > 0;
    ProgressBarState state;
    state.Value = queries ? p.QueriesDone : p.TablesDone;
    state.Maximum = queries ? p.QueriesTotal : p.TablesTotal;
    state.Label = (queries ? Text(u"queries ") : Text(u"tables ")) + Number(state.Value) + u"/" + Number(state.Maximum);
    return state;
}

Text RunStatusText(const RunOutcome& outcome, const Text& targetDir, const std::vector<Text>& tablePrefixes,
                   const std::vector<Text>& queryPrefixes) {
    switch (outcome.State) {
    case RunState::NotRun: return {};
    case RunState::Written: {
        std::vector<Text> doubts;
        if (outcome.ErrorTraces > 0) doubts.push_back(Counted(outcome.ErrorTraces, u"error", u"errors"));
        if (outcome.WarningTraces > 0) doubts.push_back(Counted(outcome.WarningTraces, u"warning", u"warnings"));
        const Text head = doubts.empty() ? Text(u"Done: ") : u"Done with " + JoinAnd(doubts) + u": ";
        return head +
               JoinAnd({Counted(outcome.Tables.Blocks, u"table block", u"table blocks"),
                        Counted(outcome.Tables.Enumerations, u"enumeration", u"enumerations"),
                        Counted(outcome.Queries.Blocks, u"query block", u"query blocks")}) +
               u" written to " + targetDir + PrefixHint(outcome.Tables, u"table", tablePrefixes, u"tbl") +
               PrefixHint(outcome.Queries, u"query", queryPrefixes, u"qry");
    }
    case RunState::Cancelled: {
        Text text = u"Cancelled: the modules in " + targetDir + u" are incomplete";
        std::vector<Text> kept;
        for (const RunBackup& backup : outcome.Backups) kept.push_back(FileNameOf(backup.BackupPath));
        if (!kept.empty()) text += u"; the earlier ones are kept as " + JoinAnd(kept);
        return text;
    }
    case RunState::OpenFailed:
    case RunState::Failed: return FailureText(outcome);
    }
    return {};
}

}  // namespace morvane
