#include "cli/CliMessages.h"

#include "cli/FileProbe.h"
#include "cli/TerminalPrompt.h"

namespace morvane {

namespace {

// Leaves out a mention that the sentence reads whole without ("Could not find file 'x'." as
// "Could not find file."); one that a clause ends with ("Could not use 'x'; file already in
// use.") stays.
void EraseSentenceEnds(std::string& text, const std::string& what) {
    if (what.empty()) return;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at)) {
        const auto after = at + what.size();
        if (after == text.size() || (text[after] != ';' && text[after] != ',')) {
            text.erase(at, what.size());
        } else {
            at = after;
        }
    }
}

std::string Counted(std::int32_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "tbl", "tbl or tab", "tbl, tab or t_".
std::string PrefixList(const std::vector<std::string>& prefixes) {
    std::string list;
    for (std::size_t i = 0; i < prefixes.size(); ++i) {
        if (i > 0) list += i + 1 == prefixes.size() ? " or " : ", ";
        list += prefixes[i];
    }
    return list;
}

// " (2 of 14 tables left out: their names do not start with tbl)", empty when none was.
std::string LeftOut(const ModuleCounts& counts, const char* many, const char* systemOne, const char* systemMany,
                    const std::vector<std::string>& prefixes) {
    const std::int32_t left = counts.SkippedPrefix + counts.SkippedSystem;
    std::string text;
    if (left > 0) {
        text = std::to_string(left) + " of " + std::to_string(counts.Considered) + " " + many + " left out: ";
        if (counts.SkippedSystem == 0) {
            text += (counts.SkippedPrefix == 1 ? "its name does not start with " : "their names do not start with ") +
                    PrefixList(prefixes);
        } else if (counts.SkippedPrefix == 0) {
            text += counts.SkippedSystem == 1 ? std::string("a system object") : std::string("system objects");
        } else {
            text += std::to_string(counts.SkippedPrefix) + " without the prefix " + PrefixList(prefixes) + ", " +
                    Counted(counts.SkippedSystem, systemOne, systemMany);
        }
    }
    if (counts.Failed > 0) {
        if (!text.empty()) text += "; ";
        text += Counted(counts.Failed, "could not be read", "could not be read");
    }
    return text.empty() ? text : " (" + text + ")";
}

std::string Hint(const ModuleCounts& counts, const std::vector<std::string>& prefixes, const char* kind,
                 const char* option, const char* iniKey) {
    if (counts.Blocks > 0 || counts.SkippedPrefix == 0) return {};
    return std::string("hint: no ") + kind + " name starts with " + PrefixList(prefixes) + "; name the prefix your " +
           kind + " names use with " + option + " P (or as " + iniKey +
           "=P under [prefixes] in morvane.ini beside the database)";
}

}  // namespace

std::string ErrText(const ErrRecord& record, const std::string& path) {
    std::string text = TextToUtf8(record.Description);
    if (!path.empty()) {
        if (text.size() > path.size() + 2 &&
            text.compare(text.size() - path.size() - 2, std::string::npos, ": " + path) == 0) {
            text.erase(text.size() - path.size() - 2);
        }
        EraseSentenceEnds(text, " '" + path + "'");
    }
    if (text.empty()) text = TextToUtf8(StandardDescription(record.Number));
    if (text.empty()) text = "error";
    return text + " (error " + std::to_string(record.Number) + ")";
}

std::string CannotOpenMessage(const std::string& database, const RunOutcome& outcome,
                              const std::string& readerProblem) {
    std::string cause;
    if (!outcome.Error) {
        cause = "the reader gave no database";
    } else if (outcome.NoDatabaseFile) {
        cause = TextToUtf8(outcome.Error->Description);
    } else if (!readerProblem.empty()) {
        cause = readerProblem;
    } else {
        cause = ErrText(*outcome.Error, database);
    }
    return kProgram + database + ": " + cause;
}

std::string WriteFailureMessage(const RunOutcome& outcome, const TerminalPrompt& prompt, bool interactive) {
    const ErrRecord failure = outcome.Error.value_or(ErrRecord{});
    const std::string path = TextToUtf8(outcome.FailedPath);
    if (failure.Number == errc::PermissionDenied && prompt.Asked() > 0) {
        return kProgram + path + ": the file is locked (error 70); aborted" +
               (interactive ? "" : ", as there is no terminal to ask for Retry");
    }
    std::string what;
    switch (outcome.FailedStep) {
    case RunStep::Backup: what = "cannot move it to its backup"; break;
    case RunStep::Create: what = "cannot create it"; break;
    case RunStep::Write: what = "cannot write it"; break;
    case RunStep::Close: what = "cannot close it"; break;
    default: what = "the run ended"; break;
    }
    const std::string cause = ErrText(failure, path);
    std::string message = kProgram + path + ": " + what + ": " + cause;
    if (outcome.FailedStep == RunStep::Create || outcome.FailedStep == RunStep::Backup) {
        // A refused folder is named by the cause already.
        const std::string hint = cause.find("the folder '") == std::string::npos ? DirectoryHint(path) : std::string();
        if (!hint.empty()) message += "; " + hint;
    } else if (outcome.FailedStep != RunStep::Write && outcome.FailedStep != RunStep::Close) {
        message += "; the modules are incomplete";
    }
    return message;
}

std::vector<std::string> BackupLines(const RunOutcome& outcome) {
    std::vector<std::string> lines;
    for (const RunBackup& backup : outcome.Backups) {
        lines.push_back("Saved " + TextToUtf8(backup.ModulePath) + " as " + TextToUtf8(backup.BackupPath));
    }
    return lines;
}

std::vector<std::string> UndoLines(const RunOutcome& outcome, const std::function<bool(const Text&)>& exists) {
    std::vector<std::string> lines;
    for (const RunBackup& backup : outcome.Backups) {
        if (exists(backup.ModulePath)) continue;
        const std::string module = TextToUtf8(backup.ModulePath);
        lines.push_back(kProgram + module + ": no new module was written; the earlier one is kept as " +
                        TextToUtf8(backup.BackupPath) + " (to undo, move it back to " + module + ")");
    }
    return lines;
}

std::string ReadsFailedMessage(const std::string& database, const RunOutcome& outcome, bool check) {
    return kProgram + database + ": " + (check ? "modules generated" : "modules written") + ", but " +
           Counted(outcome.ErrorTraces, "read", "reads") + " failed; " +
           (check ? "nothing was compared" : "the modules are incomplete") +
           " (the log file has the traces; -v shows them)";
}

namespace {

// ", 2 warnings" when the module's writing raised any.
std::string WarningsPart(const ModuleCounts& counts) {
    return counts.Warnings > 0 ? ", " + Counted(counts.Warnings, "warning", "warnings") : std::string();
}

}  // namespace

std::string TableSummaryLine(const ModuleCounts& counts, const std::vector<std::string>& prefixes) {
    return std::string("modDbTblDefs.bas: ") + Counted(counts.Blocks, "table", "tables") + ", " +
           Counted(counts.Enumerations, "enumeration", "enumerations") + WarningsPart(counts) +
           LeftOut(counts, "tables", "system table", "system tables", prefixes);
}

std::string QuerySummaryLine(const ModuleCounts& counts, const std::vector<std::string>& prefixes) {
    return std::string("modDbQryDefs.bas: ") + Counted(counts.Blocks, "query", "queries") + WarningsPart(counts) +
           LeftOut(counts, "queries", "system query", "system queries", prefixes);
}

std::string TableHint(const ModuleCounts& counts, const std::vector<std::string>& prefixes) {
    return Hint(counts, prefixes, "table", "--table-prefix", "table");
}

std::string QueryHint(const ModuleCounts& counts, const std::vector<std::string>& prefixes) {
    return Hint(counts, prefixes, "query", "--query-prefix", "query");
}

}  // namespace morvane
