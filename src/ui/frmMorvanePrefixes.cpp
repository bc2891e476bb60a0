// The main window's prefixes dialog and About box.
#include "generator/ProjectIni.h"
#include "ui/About.h"
#include "ui/frmMorvane.h"

namespace morvane {

void frmMorvane::ShowNotice(const Text& line) {
    mView.AddLines({line});
    mView.SetStatusFit(StatusFit{{gDbPath}, {}});
    mView.SetText(WindowControl::Status, line);
}

void frmMorvane::cmdPrefixes_Click() {
    if (mRunDepth > 0 || gDbPath.empty()) return;
    const Text dbPath = gDbPath;
    const WindowRunSettings current = ProjectSettingsFor(dbPath, mServices.ReadSettingsFile);
    if (!current.Ok()) {
        ShowNotice(u"Prefixes cannot be changed: " + current.Problem);
        return;
    }
    PrefixesDialogRequest request;
    request.IniPath = Utf8ToText(ProjectIniPathFor(TextToUtf8(dbPath)));
    request.Tables = PrefixListText(current.TablePrefixes);
    request.Queries = PrefixListText(current.QueryPrefixes);
    for (;;) {
        if (!mView.ShowPrefixesDialog(request)) return;
        const PrefixListInput tables = ParsePrefixListInput(request.Tables);
        const PrefixListInput queries = ParsePrefixListInput(request.Queries);
        if (!tables.Problem.empty() || !queries.Problem.empty()) {
            request.Problem = tables.Problem.empty() ? u"Queries: " + queries.Problem : u"Tables: " + tables.Problem;
            continue;
        }
        const Text problem = SavePrefixesFor(dbPath, tables.Prefixes, queries.Prefixes, mServices.ReadSettingsFile,
                                             mServices.WriteSettingsFile);
        if (!problem.empty()) {
            ShowNotice(u"Prefixes not saved: " + problem);
            return;
        }
        const auto shown = [](const std::vector<Text>& prefixes, const char16_t* builtIn) {
            return prefixes.empty() ? Text(builtIn) + u" (built in)" : PrefixListText(prefixes);
        };
        ShowNotice(u"Prefixes saved in " + request.IniPath + u": tables " + shown(tables.Prefixes, u"tbl") +
                   u", queries " + shown(queries.Prefixes, u"qry") + u"; the next Run uses them");
        return;
    }
}

void frmMorvane::cmdAbout_Click() {
#ifdef _WIN32
    const Text lineEnd = u"\r\n";
#else
    const Text lineEnd = u"\n";
#endif
    (void)mView.ShowMessageBox(AboutText(mServices.LogPath, lineEnd), u"About Morvane", kMbOk + kMbIconInformation);
}

}  // namespace morvane
