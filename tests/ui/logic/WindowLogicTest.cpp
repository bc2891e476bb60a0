// The main window's behaviour without a toolkit: the logic against a recording view, with an
// in-memory database and module files in a temporary directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "RecordingView.h"
#include "diagnostics/modDbgTraceIf.h"
#include "diagnostics/modToolDbg.h"
#include "platform/FileSystem.h"
#include "support/FaultyFileSystem.h"
#include "support/HostDoubles.h"
#include "support/MemorySchema.h"
#include "support/TempDir.h"
#include "ui/StatusText.h"
#include "ui/frmMorvane.h"

namespace morvane {
namespace {

using C = LayoutControl;
using W = WindowControl;
using testkit::RecordingView;

Text T(const std::string& ascii) { return Text(ascii.begin(), ascii.end()); }
std::string A(const Text& text) { return std::string(text.begin(), text.end()); }

bool StartsWith(const Text& text, const Text& head) { return text.compare(0, head.size(), head) == 0; }
bool EndsWith(const Text& text, const Text& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::vector<Text> NonEmpty(const std::vector<Text>& lines) {
    std::vector<Text> out;
    for (const auto& line : lines) {
        if (!line.empty()) out.push_back(line);
    }
    return out;
}

std::vector<Text> FileLines(const std::string& bytes) {
    const Text text = T(bytes);
    std::vector<Text> lines;
    for (const TextView piece : SplitAtLineEnds(text)) lines.emplace_back(piece);
    return lines;
}

std::shared_ptr<testkit::MemoryDatabase> SmallDatabase() {
    auto db = std::make_shared<testkit::MemoryDatabase>();
    auto& customer = db->AddTable(u"tblCustomer");
    customer.AddField(u"lngCustomerId");
    customer.AddField(u"strName");
    db->AddTable(u"Customers").AddField(u"Id");  // no known prefix: not written
    auto& query = db->AddQuery(u"qryOpenOrders");
    query.AddField(u"lngOrderId");
    query.AddParameter(u"[Since]");
    return db;
}

std::shared_ptr<testkit::MemoryDatabase> ManyTables(int tables) {
    auto db = std::make_shared<testkit::MemoryDatabase>();
    for (int t = 0; t < tables; ++t) {
        std::string name = std::to_string(t);
        name.insert(0, 5 - std::min<std::size_t>(5, name.size()), '0');
        db->AddTable(u"tblT" + T(name)).AddField(u"fld");
    }
    db->AddQuery(u"qryFirst").AddField(u"a");
    db->AddQuery(u"qrySecond").AddField(u"b");
    return db;
}

// The window's logic on a recording view, loaded, writing into a temporary directory, with
// "db.mdb" there chosen as the database.
struct Window {
    explicit Window(std::shared_ptr<testkit::MemoryDatabase> db = SmallDatabase(),
                    std::shared_ptr<IFileSystem> files = {}, SettingsFileReader readSettings = {},
                    std::function<std::int64_t()> clock = {},
                    std::int64_t progressIntervalMs = MorvaneWindowServices{}.ProgressIntervalMs)
        : Engine(std::make_shared<testkit::MemoryEngine>(std::move(db))) {
        gDbPath.clear();
        temp.WriteFile("db.mdb", "stand-in");
        // The directory in the form the test directory gives its paths (on Windows with "\").
        Dir = temp.Path("");
        Dir.pop_back();
        View.Initial = Dir;
        MorvaneWindowServices services;
        services.Engine = Engine;
        services.Files = std::move(files);
        services.Clock = std::make_shared<testkit::FixedClock>();
        services.ReadSettingsFile = std::move(readSettings);
        services.MonotonicMs = std::move(clock);
        services.ProgressIntervalMs = progressIntervalMs;
        Form = std::make_unique<frmMorvane>(View, std::move(services));
        View.Form = Form.get();
        Form->Form_Load();
    }
    // Open, answered with path.
    void Choose(const Text& path) {
        View.Dialogs.push_back([path](const FileDialogRequest&) { return path; });
        Form->cmdOpen_Click();
    }
    void ChooseDb() { Choose(temp.Path("db.mdb")); }
    [[nodiscard]] std::string Tbl() const { return temp.ReadFile("modDbTblDefs.bas"); }
    [[nodiscard]] std::string Qry() const { return temp.ReadFile("modDbQryDefs.bas"); }
    [[nodiscard]] Text Status() { return View.Controls[W::Status].Value; }
    [[nodiscard]] bool Enabled(W control) { return View.Controls[control].Enabled; }

    testkit::TempDir temp;
    Text Dir;
    std::shared_ptr<testkit::MemoryEngine> Engine;
    RecordingView View;
    std::unique_ptr<frmMorvane> Form;
};

class WindowLogic : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        InitLogs();
        DbgInit(CreateDefaultDebug(), u"ui_logic_tests", false, false);
    }
    static void TearDownTestSuite() { DbgReset(); }
    void TearDown() override { gDbPath.clear(); }
};

// ---- fresh state, Open, SelectFile ----

TEST_F(WindowLogic, FreshWindow) {
    Window w;
    EXPECT_FALSE(w.Enabled(W::cmdRun));
    EXPECT_EQ(w.View.Controls[W::txtDb].Value, u"...");
    EXPECT_TRUE(w.View.Controls[W::txtDb].ToolTip.empty());
    EXPECT_EQ(w.Form->TargetDir(), w.Dir);
    EXPECT_EQ(w.View.Path, w.Dir);
    EXPECT_FALSE(w.Form->CancelRequested());
    EXPECT_EQ(w.Form->Generator(), nullptr);
    EXPECT_TRUE(w.View.Lines.empty());
    EXPECT_TRUE(w.View.StatusLines.empty());
    // Run is disabled, the layout runs, then the list is pointed at the directory.
    const auto& calls = w.View.Calls;
    EXPECT_EQ(calls.front(), "disable cmdRun");
    EXPECT_EQ(calls.back(), "dir");
    EXPECT_EQ(w.View[C::Run], (TwipsRect{50, 8200, 1215, 375}));
}

// The target directory is the list's path as the list reports it.
TEST_F(WindowLogic, TargetDirectoryFollowsTheDirectoryList) {
    Window w;
    w.View.SetDirPath(w.Dir + u"/sub/");
    EXPECT_EQ(w.Form->TargetDir(), w.Dir + u"/sub");
    w.View.SetDirPath(u"/");
    EXPECT_EQ(w.Form->TargetDir(), u"/");
}

TEST_F(WindowLogic, OpenCancelledChangesNothing) {
    Window w;
    w.View.OnYield = [&](int) { EXPECT_TRUE(w.View.Requests.empty()) << "the yield comes before the dialog"; };
    w.Form->cmdOpen_Click();
    EXPECT_EQ(w.View.Yields, 1);
    EXPECT_EQ(w.View.Focus, W::txtDb);
    ASSERT_EQ(w.View.Requests.size(), 1U);
    const FileDialogRequest& r = w.View.Requests[0];
    EXPECT_EQ(r.Mode, FileDialogMode::Open);
    EXPECT_EQ(r.Title, u"Open database");
    EXPECT_EQ(r.Filter, u"MS Access database (*.mdb;*.accdb)|*.mdb;*.accdb");
    EXPECT_EQ(r.DefaultExt, u".mdb");
    EXPECT_EQ(r.Flags, 0x1004U);
    EXPECT_TRUE(r.InitialDirectory.empty());
    EXPECT_TRUE(r.FileName.empty());

    EXPECT_EQ(w.View.Controls[W::txtDb].Value, u"...");
    EXPECT_TRUE(gDbPath.empty());
    EXPECT_FALSE(w.Enabled(W::cmdRun));
    EXPECT_TRUE(w.View.Lines.empty());
    EXPECT_TRUE(w.View.Messages.empty());
}

// A choice sets the box, its tool tip and the shared path and enables Run; the next dialog
// starts with it preset (the view shows it selected, so typing replaces it), a cancel keeps it,
// and a choice of a file that does not exist leaves Run disabled.
TEST_F(WindowLogic, OpenChoosesPresetsAndReplaces) {
    Window w;
    const Text first = w.temp.Path("db.mdb");
    w.Choose(first);
    EXPECT_EQ(w.View.Controls[W::txtDb].Value, first);
    EXPECT_EQ(w.View.Controls[W::txtDb].ToolTip, first);
    EXPECT_EQ(gDbPath, first);
    EXPECT_TRUE(w.Enabled(W::cmdRun));

    w.Form->cmdOpen_Click();  // cancelled
    ASSERT_EQ(w.View.Requests.size(), 2U);
    EXPECT_EQ(w.View.Requests[1].FileName, first);
    EXPECT_EQ(gDbPath, first);
    EXPECT_EQ(w.View.Controls[W::txtDb].Value, first);
    EXPECT_TRUE(w.Enabled(W::cmdRun));

    const Text missing = w.temp.Path("gone.accdb");
    w.Choose(missing);
    EXPECT_EQ(w.View.Requests[2].FileName, first);
    EXPECT_EQ(gDbPath, missing);
    EXPECT_EQ(w.View.Controls[W::txtDb].Value, missing);
    EXPECT_FALSE(w.Enabled(W::cmdRun));
}

TEST_F(WindowLogic, FileTypeTable) {
    struct Row {
        std::int32_t Type;
        const char16_t* Filter;
        const char16_t* Ext;
    };
    const Row rows[] = {
        {1, u"MS Access database (*.mdb;*.accdb)|*.mdb;*.accdb", u".mdb"},
        {2, u"JPEG (*.jpg)|*.jpg", u".jpg"},
        {3, u"Textfile (*.txt)|*.txt", u".txt"},
        {4, u"MS Excel file (*.xls)|*.xls", u".xls"},
        {5, u"Visio XML Drawing (*.vdx)|*.vdx", u".vdx"},
        {6, u"XML file (*.xml)|*.xml", u".xml"},
        {0, u"", u""},
        {7, u"", u""},
        {-1, u"", u""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(frmMorvane::FileFilter(row.Type), row.Filter) << row.Type;
        EXPECT_EQ(frmMorvane::FileDefaultExt(row.Type), row.Ext) << row.Type;
    }
}

// SelectFile's modes, its initial directory and the dialog's file name kept between calls.
TEST_F(WindowLogic, SelectFileModes) {
    Window w;
    // Any other mode shows nothing and returns the previous choice (none yet).
    EXPECT_TRUE(w.Form->SelectFile(1, u"t", 0, Text(), Text()).empty());
    EXPECT_TRUE(w.View.Requests.empty());

    // A type outside the table: no filter, no extension; the initial directory is passed on.
    w.View.Dialogs.push_back([](const FileDialogRequest&) { return Text(u"/data/a.txt"); });
    EXPECT_EQ(w.Form->SelectFile(99, u"Pick", 1, u"/data", Text()), u"/data/a.txt");
    ASSERT_EQ(w.View.Requests.size(), 1U);
    EXPECT_TRUE(w.View.Requests[0].Filter.empty());
    EXPECT_TRUE(w.View.Requests[0].DefaultExt.empty());
    EXPECT_EQ(w.View.Requests[0].InitialDirectory, u"/data");
    EXPECT_EQ(w.Form->SelectFile(1, u"t", 7, Text(), Text()), u"/data/a.txt");

    // Save: the default name is preset; a cancel gives empty text but the preset stays the
    // dialog's file name.
    EXPECT_TRUE(w.Form->SelectFile(3, u"Save", 2, Text(), u"/out/b.txt").empty());
    ASSERT_EQ(w.View.Requests.size(), 2U);
    EXPECT_EQ(w.View.Requests[1].Mode, FileDialogMode::Save);
    EXPECT_EQ(w.View.Requests[1].FileName, u"/out/b.txt");
    EXPECT_EQ(w.Form->SelectFile(1, u"t", 0, Text(), Text()), u"/out/b.txt");

    // A dialog that fails gives empty text.
    w.View.Dialogs.push_back([](const FileDialogRequest&) -> Text {
        Raise(errc::InvalidOperation, u"CommonDialog", u"Invalid operation.");
    });
    EXPECT_TRUE(w.Form->SelectFile(1, u"t", 1, Text(), Text()).empty());
}

// ---- the list ----

TEST_F(WindowLogic, ReportSplitsAtCrLfPairsOnly) {
    struct Row {
        const char16_t* Info;
        std::vector<Text> Lines;
    };
    const Row rows[] = {
        {u"", {}},
        {u"Delete file /x", {u"Delete file /x"}},
        {u"Word\r\n", {u"Word", u""}},
        {u"a\r\n\r\nb", {u"a", u"", u"b"}},
        {u"\r\n", {u"", u""}},
        {u"a\rb\nc", {u"a\rb\nc"}},
        {u"a\n\r\nb", {u"a\n", u"b"}},
    };
    for (const Row& row : rows) {
        Window w;
        w.Form->m_Morvane_Report(u"first");
        w.Form->m_Morvane_Report(row.Info);
        w.Form->ProcessPendingEvents();
        std::vector<Text> expected{u"first"};
        expected.insert(expected.end(), row.Lines.begin(), row.Lines.end());
        EXPECT_EQ(w.View.Lines, expected) << A(row.Info);
        EXPECT_EQ(w.View.Blocks, 1) << "the lines of one yield reach the list as one block";
    }
}

// The list's store keeps every line's text and order across its blocks: lines that do not fit
// the rest of a block, a line longer than a block, empty lines; a line read early stays valid
// while more are appended, and the store is used again after Clear.
TEST(InfoLinesStore, KeepsTextAndOrderAcrossBlocks) {
    InfoLines store;
    std::vector<Text> expected;
    const auto add = [&](const Text& line) {
        store.Append(line);
        expected.push_back(line);
    };
    add(u"first");
    const TextView early = store[0];
    const std::size_t block = InfoLines::kBlockUnits;
    add(Text(block - 3, u'a'));      // the first block's rest is too short for it
    add(Text(2 * block + 1, u'b'));  // a block of its own
    add(u"");
    for (int i = 0; i < 30000; ++i) add(u"line " + NumberText(i) + u" \u00e9\u4e2d");
    EXPECT_EQ(store.ToVector(), expected);
    EXPECT_EQ(early, u"first");
    EXPECT_EQ(store[2].size(), 2 * block + 1);

    InfoLines copy;
    copy.Append(store);
    EXPECT_EQ(copy.ToVector(), expected);

    store.Clear();
    EXPECT_TRUE(store.Empty());
    store.AppendReport(u"x\r\ny");
    store.AppendReport(u"");
    EXPECT_EQ(store.ToVector(), (std::vector<Text>{u"x", u"y"}));
    store.Clear();
    std::vector<Text> again;
    for (int i = 0; i < 40000; ++i) {
        again.push_back(NumberText(i));
        store.Append(again.back());
    }
    EXPECT_EQ(store.ToVector(), again);
}

// A store taking another's lines, as the list takes those of a yield: full blocks change hands
// with their characters where they are, nearly empty ones are copied, and both stores go on
// with text and order intact; the emptied store takes new lines again, and taking into a store
// whose last block was taken over goes on after it.
TEST(InfoLinesStore, TakesAnotherStoresLines) {
    const std::size_t block = InfoLines::kBlockUnits;
    InfoLines list{u"kept line"};
    std::vector<Text> expected{u"kept line"};
    InfoLines pending;
    const auto add = [&](const Text& line) {
        pending.Append(line);
        expected.push_back(line);
    };
    add(Text(block - 10, u'a'));  // nearly fills a block: taken
    add(u"");
    add(Text(block / 4, u'b'));  // a block a quarter full: copied
    add(u"short");
    const TextView inTakenBlock = pending[0];
    list.Take(pending);
    EXPECT_TRUE(pending.Empty());
    EXPECT_EQ(list.ToVector(), expected);
    EXPECT_EQ(list[1].data(), inTakenBlock.data()) << "a full block changes hands without a copy";

    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 20000; ++i) add(u"round " + NumberText(round) + u" line " + NumberText(i) + u" \u00e9");
        add(Text(2 * block + 1, u'c'));  // a block of its own
        add(u"");
        list.Take(pending);
        EXPECT_TRUE(pending.Empty());
        ASSERT_EQ(list.ToVector(), expected) << "round " << round;
    }
    list.Append(u"after");
    expected.emplace_back(u"after");
    EXPECT_EQ(list.ToVector(), expected);

    InfoLines again;
    again.Take(list);
    EXPECT_TRUE(list.Empty());
    EXPECT_EQ(again.ToVector(), expected);
    list.AppendReport(u"x\r\ny");
    EXPECT_EQ(list.ToVector(), (std::vector<Text>{u"x", u"y"}));
    again.Take(again);
    EXPECT_EQ(again.Count(), expected.size());
}

TEST_F(WindowLogic, ModulePathsJoinWithOneSeparator) {
#ifdef _WIN32
    EXPECT_EQ(frmMorvane::ModulePath(u"C:\\out", u"modDbTblDefs.bas"), u"C:\\out\\modDbTblDefs.bas");
    EXPECT_EQ(frmMorvane::ModulePath(u"C:\\", u"modDbQryDefs.bas"), u"C:\\\\modDbQryDefs.bas");
#else
    EXPECT_EQ(frmMorvane::ModulePath(u"/home/u/out", u"modDbTblDefs.bas"), u"/home/u/out/modDbTblDefs.bas");
    EXPECT_EQ(frmMorvane::ModulePath(u"/", u"modDbQryDefs.bas"), u"//modDbQryDefs.bas");
#endif
}

// ---- runs ----

// A run writes both modules into the target directory and lists their text; only the list is
// disabled while it runs; the progress bar shows the tables, then the queries; the status line
// says it is done. A text typed into the box by some view never reaches the run.
TEST_F(WindowLogic, RunWritesBothModulesAndShowsProgressAndOutcome) {
    Window w;
    w.ChooseDb();
    w.View.Controls[W::txtDb].Value = u"/typed/other.mdb";
    bool listDisabled = false;
    bool buttonsEnabled = false;
    w.View.OnYield = [&](int) {
        if (!w.Form->RunInProgress()) return;
        listDisabled = !w.Enabled(W::lstInfo);
        buttonsEnabled = w.Enabled(W::cmdRun) && w.Enabled(W::cmdOpen) && w.Enabled(W::cmdCancel);
    };
    w.Form->cmdRun_Click();

    EXPECT_TRUE(listDisabled);
    EXPECT_TRUE(buttonsEnabled);
    EXPECT_TRUE(w.Enabled(W::lstInfo));
    EXPECT_FALSE(w.Form->RunInProgress());
    EXPECT_EQ(w.Engine->OpenedPaths, std::vector<Text>{w.temp.Path("db.mdb")});
    ASSERT_NE(w.Form->Generator(), nullptr);
    EXPECT_EQ(w.Form->Generator()->TblDefsPath(), w.temp.Path("modDbTblDefs.bas"));
    EXPECT_EQ(w.Form->Generator()->QryDefsPath(), w.temp.Path("modDbQryDefs.bas"));
    EXPECT_NE(w.Tbl().find("lngCustomerId"), std::string::npos);
    EXPECT_NE(w.Qry().find("_P_Since"), std::string::npos);
    std::vector<Text> expected = FileLines(w.Tbl());
    const std::vector<Text> qry = FileLines(w.Qry());
    expected.insert(expected.end(), qry.begin(), qry.end());
    EXPECT_EQ(NonEmpty(w.View.Lines), NonEmpty(expected));
    EXPECT_LT(w.View.Blocks, static_cast<int>(w.View.Lines.size())) << "lines come in blocks";

    // Progress: an empty bar at the start, the table walk, then the query walk to its end.
    ASSERT_GE(w.View.Progress.size(), 3U);
    EXPECT_EQ(w.View.Progress.front().Maximum, 0);
    const auto firstQuery = std::find_if(w.View.Progress.begin(), w.View.Progress.end(),
                                         [](const auto& p) { return StartsWith(p.Label, u"queries "); });
    ASSERT_NE(firstQuery, w.View.Progress.end());
    EXPECT_TRUE(
        std::any_of(w.View.Progress.begin(), firstQuery, [](const auto& p) { return p.Label == u"tables 2/2"; }));
    EXPECT_TRUE(
        std::all_of(firstQuery, w.View.Progress.end(), [](const auto& p) { return StartsWith(p.Label, u"queries "); }));
    EXPECT_EQ(w.View.Progress.back().Label, u"queries 1/1");

    // After the run, one status line, set after the last progress.
    ASSERT_EQ(w.View.StatusLines.size(), 1U);
    EXPECT_TRUE(StartsWith(w.Status(), u"Done: ")) << A(w.Status());
    EXPECT_TRUE(EndsWith(w.Status(), u" written to " + w.Dir)) << A(w.Status());
    const auto lastProgress = std::find(w.View.Calls.rbegin(), w.View.Calls.rend(), "progress");
    const auto status = std::find(w.View.Calls.rbegin(), w.View.Calls.rend(), "text Status");
    EXPECT_LT(status - w.View.Calls.rbegin(), lastProgress - w.View.Calls.rbegin());
}

// Cancel stops the walk and the status line says the modules are incomplete; the next run
// starts afresh, appends below the first run's lines and completes.
TEST_F(WindowLogic, CancelThenASecondRunAppends) {
    Window w(ManyTables(50));
    w.ChooseDb();
    w.View.OnYield = [&](int yield) {
        if (yield == 3) w.Form->cmdCancel_Click();
    };
    w.Form->cmdRun_Click();
    ASSERT_NE(w.Form->Generator(), nullptr);
    EXPECT_TRUE(w.Form->Generator()->LastRunCancelled());
    EXPECT_EQ(w.Tbl().find("T00049"), std::string::npos);
    EXPECT_TRUE(StartsWith(w.Status(), u"Cancelled: the modules in " + w.Dir + u" are incomplete")) << A(w.Status());
    EXPECT_TRUE(w.Form->CancelRequested()) << "kept until the next run";
    const std::vector<Text> firstRun = w.View.Lines;
    ASSERT_FALSE(firstRun.empty());

    w.View.OnYield = nullptr;
    w.Form->cmdRun_Click();
    EXPECT_FALSE(w.Form->CancelRequested());
    EXPECT_FALSE(w.Form->Generator()->LastRunCancelled());
    EXPECT_NE(w.Tbl().find("T00049"), std::string::npos);
    EXPECT_TRUE(w.temp.Exists("modDbTblDefs.basbak0"));
    ASSERT_GT(w.View.Lines.size(), firstRun.size());
    EXPECT_TRUE(std::equal(firstRun.begin(), firstRun.end(), w.View.Lines.begin()));
    EXPECT_EQ(w.View.Lines[firstRun.size()], u"Delete file " + w.temp.Path("modDbTblDefs.bas"));
    EXPECT_TRUE(StartsWith(w.Status(), u"Done")) << A(w.Status());
    EXPECT_EQ(w.View.StatusLines.size(), 2U);
}

// A Run click while a run is on the call stack is ignored: the run keeps its generator and its
// events, and no second database is opened.
TEST_F(WindowLogic, RunClickDuringARunIsIgnored) {
    Window w(ManyTables(10));
    w.ChooseDb();
    const CDbMorvane* during = nullptr;
    w.View.OnYield = [&](int yield) {
        if (yield != 2) return;
        during = w.Form->Generator();
        w.Form->cmdRun_Click();
        EXPECT_EQ(w.Form->Generator(), during);
    };
    w.Form->cmdRun_Click();
    ASSERT_NE(during, nullptr);
    EXPECT_EQ(w.Form->Generator(), during);
    EXPECT_EQ(w.Engine->OpenedPaths.size(), 1U);
    std::vector<Text> expected = FileLines(w.Tbl());
    const std::vector<Text> qry = FileLines(w.Qry());
    expected.insert(expected.end(), qry.begin(), qry.end());
    EXPECT_EQ(NonEmpty(w.View.Lines), NonEmpty(expected));
    EXPECT_EQ(w.View.StatusLines.size(), 1U);
}

// Closing during a run cancels it and closes the window once Run has returned; when idle, the
// window closes at once.
TEST_F(WindowLogic, CloseDuringARunCancelsThenCloses) {
    Window w(ManyTables(50));
    w.ChooseDb();
    bool keptOpen = false;
    w.View.OnYield = [&](int yield) {
        if (yield != 3) return;
        keptOpen = !w.Form->Form_QueryUnload();
        EXPECT_EQ(w.View.Closes, 0);
    };
    w.Form->cmdRun_Click();
    EXPECT_TRUE(keptOpen);
    EXPECT_TRUE(w.Form->CancelRequested());
    EXPECT_TRUE(w.Form->Generator()->LastRunCancelled());
    EXPECT_EQ(w.View.Closes, 1);
    EXPECT_EQ(w.View.Calls.back(), "close");
    EXPECT_TRUE(w.Form->Form_QueryUnload());
    EXPECT_EQ(w.View.Closes, 1);
}

// A locked module asks Abort/Retry/Ignore through the view's message box, with the lines so far
// already in the list. Retry moves it aside on the next try; Abort leaves it and says so.
TEST_F(WindowLogic, LockedModuleRetryOrAbort) {
    for (const int answer : {kVbRetry, kVbAbort}) {
        auto files = std::make_shared<testkit::FaultyFileSystem>(RealFileSystem());
        files->Move.fault = testkit::Fault::Always(70).For(1);
        files->Move.pathContains = u"modDbQryDefs";
        Window w(SmallDatabase(), files);
        w.temp.WriteFile("modDbQryDefs.bas", "held by another program");
        w.ChooseDb();
        w.View.Answers = {answer};
        w.Form->cmdRun_Click();
        ASSERT_EQ(w.View.Messages.size(), 1U) << answer;
        const auto& box = w.View.Messages[0];
        EXPECT_EQ(box.Body, u"File " + w.temp.Path("modDbQryDefs.bas") + u" is locked!");
        EXPECT_EQ(box.Title, u"Morvane");
        EXPECT_EQ(box.Style, 18);
        EXPECT_GT(box.LinesShown, 0U) << "the table module's lines are shown before the question";
        EXPECT_NE(w.Tbl().find("lngCustomerId"), std::string::npos);
        if (answer == kVbRetry) {
            EXPECT_EQ(w.temp.ReadFile("modDbQryDefs.basbak0"), "held by another program");
            EXPECT_TRUE(StartsWith(w.Status(), u"Done")) << A(w.Status());
        } else {
            EXPECT_EQ(w.Qry(), "held by another program");
            EXPECT_TRUE(StartsWith(w.Status(), u"Failed")) << A(w.Status());
            EXPECT_NE(w.Status().find(u"70"), Text::npos) << A(w.Status());
        }
        EXPECT_TRUE(w.Enabled(W::lstInfo));
    }
}

// Init failing: the error trace and the line naming the database, no modules, the list enabled
// again and the failure in the status line. Error traces after the run no longer reach the list.
TEST_F(WindowLogic, InitFailing) {
    Window w;
    w.ChooseDb();
    w.Engine->FailOpen = testkit::Fault::Record(ErrRecord{3049, u"DAO.Workspace", u"Cannot open database."});
    w.Form->cmdRun_Click();
    ASSERT_EQ(w.View.Lines.size(), 2U);
    EXPECT_NE(w.View.Lines[0].find(u"CDbMorvane.Connection_Open"), Text::npos) << A(w.View.Lines[0]);
    EXPECT_NE(w.View.Lines[0].find(u"Cannot open database."), Text::npos);
    EXPECT_EQ(w.View.Lines[1], u"Database could not be opened: " + gDbPath);
    EXPECT_FALSE(w.temp.Exists("modDbTblDefs.bas"));
    EXPECT_TRUE(w.Enabled(W::lstInfo));
    EXPECT_TRUE(StartsWith(w.Status(), u"Failed: the database could not be opened")) << A(w.Status());

    DbgTraceError(u"Elsewhere.After", u"not during a run");
    w.Form->ProcessPendingEvents();
    EXPECT_EQ(w.View.Lines.size(), 2U);
}

// A database file that vanished after it was chosen: Run stays enabled, Init fails, and the list
// says why nothing happened.
TEST_F(WindowLogic, VanishedDatabase) {
    Window w;
    const Text path = w.temp.Path("gone.mdb");
    w.temp.WriteFile("gone.mdb", "x");
    w.Choose(path);
    ASSERT_TRUE(w.Enabled(W::cmdRun));
    ASSERT_EQ(std::remove(w.temp.NativePath("gone.mdb").c_str()), 0);
    w.Form->cmdRun_Click();
    EXPECT_TRUE(w.Enabled(W::cmdRun));
    ASSERT_FALSE(w.View.Lines.empty());
    EXPECT_EQ(w.View.Lines.back(), u"Database could not be opened: " + path);
    EXPECT_TRUE(w.Engine->OpenedPaths.empty());
    EXPECT_TRUE(StartsWith(w.Status(), u"Failed")) << A(w.Status());
}

// ---- a database protected by a password ----

constexpr const char* kSecret = "Zq7-window-41x";

// Nowhere the window shows text: the list, the status line, the tool tips and the text box.
void ExpectNotShown(RecordingView& view) {
    for (const Text& line : view.Lines) EXPECT_EQ(A(line).find("Zq7"), std::string::npos) << A(line);
    for (const Text& line : view.StatusLines) EXPECT_EQ(A(line).find("Zq7"), std::string::npos) << A(line);
    for (const auto& [control, state] : view.Controls) {
        EXPECT_EQ(A(state.Value + state.ToolTip).find("Zq7"), std::string::npos);
    }
}

// The dialog comes only when the database refuses to open without its password; a wrong one
// asks again and says so; each question comes before any module is moved aside or begun; the
// password is asked for again at the next Run, never kept.
TEST_F(WindowLogic, AProtectedDatabaseAsksForItsPasswordUntilItOpens) {
    Window w;
    w.ChooseDb();
    w.Engine->Password = kSecret;
    w.temp.WriteFile("modDbTblDefs.bas", "the old table module");
    bool untouched = true;
    w.View.OnPassword = [&] {
        untouched = untouched && w.Tbl() == "the old table module" && !w.temp.Exists("modDbQryDefs.bas") &&
                    !w.temp.Exists("modDbTblDefs.basbak0");
    };
    w.View.Passwords = {"Zq7-wrong", kSecret};
    w.Form->cmdRun_Click();

    EXPECT_TRUE(untouched);
    EXPECT_EQ(w.Engine->GivenPasswords, (std::vector<std::string>{"", "Zq7-wrong", kSecret}));
    ASSERT_EQ(w.View.PasswordRequests.size(), 2U);
    EXPECT_EQ(w.View.PasswordRequests[0].Title, u"Morvane");
    EXPECT_EQ(w.View.PasswordRequests[0].Prompt, u"The database " + gDbPath + u" is protected by a password.");
    EXPECT_EQ(w.View.PasswordRequests[0].Problem, u"");
    EXPECT_EQ(w.View.PasswordRequests[1].Problem, u"Not a valid password.");
    EXPECT_NE(w.Tbl().find("lngCustomerId"), std::string::npos);
    EXPECT_EQ(w.temp.ReadFile("modDbTblDefs.basbak0"), "the old table module");
    EXPECT_TRUE(StartsWith(w.Status(), u"Done: ")) << A(w.Status());
    ExpectNotShown(w.View);

    w.View.Passwords = {kSecret};
    w.Form->cmdRun_Click();
    EXPECT_EQ(w.View.PasswordRequests.size(), 3U) << "asked again at the next Run";
    EXPECT_EQ(w.View.PasswordRequests[2].Problem, u"");
    EXPECT_TRUE(StartsWith(w.Status(), u"Done: ")) << A(w.Status());

    // A database without a password asks nothing.
    w.Engine->Password.clear();
    w.Form->cmdRun_Click();
    EXPECT_EQ(w.View.PasswordRequests.size(), 3U);
}

// Cancel in the dialog starts no run: no module is touched, and the list and the status line say
// that no password was given.
TEST_F(WindowLogic, CancelInThePasswordDialogStartsNoRun) {
    Window w;
    w.ChooseDb();
    w.Engine->Password = kSecret;
    w.temp.WriteFile("modDbTblDefs.bas", "the old table module");
    w.View.Passwords = {"Zq7-wrong"};  // then Cancel
    w.Form->cmdRun_Click();
    EXPECT_EQ(w.View.PasswordRequests.size(), 2U);
    EXPECT_EQ(w.Tbl(), "the old table module");
    EXPECT_FALSE(w.temp.Exists("modDbQryDefs.bas"));
    EXPECT_FALSE(w.temp.Exists("modDbTblDefs.basbak0"));
    EXPECT_EQ(w.Status(), u"Not run: no password was given for " + gDbPath);
    ASSERT_FALSE(w.View.Lines.empty());
    EXPECT_EQ(w.View.Lines.back(), u"Not run: no password was given for " + gDbPath);
    EXPECT_TRUE(w.Enabled(W::lstInfo));
    ExpectNotShown(w.View);
}

// With a clock, the generator's yields are served at most once per interval: the ones between
// serve nothing, a Cancel click is seen at one served, and the lines and the progress gathered
// meanwhile are shown together at most once a frame (never two showings within 16 ms); the run's
// end shows whatever was left. After the Cancel, the yields still serve the events but show
// nothing: what the run reports until it stops is shown once, at its end.
TEST_F(WindowLogic, YieldsWithinTheIntervalGatherLinesAndProgress) {
    std::int64_t now = 0;
    int asks = 0;
    // Every reading of the clock moves it 3 ms on: one yield in four is served (every 12 ms),
    // and one served in two shows the lines (every 24 ms). After the Cancel, every reading is a
    // frame later.
    Window w(
        ManyTables(40), {}, {},
        [&] {
            ++asks;
            return now += w.Form && w.Form->CancelRequested() ? 100 : 3;
        },
        16);
    w.ChooseDb();
    w.View.Blocks = 0;
    std::vector<std::int64_t> linesShownAt;
    std::vector<std::int64_t> progressShownAt;
    int showingsAfterCancel = 0;
    w.View.OnShown = [&](const std::string& what) {
        if (!w.Form->RunInProgress()) return;
        (what == "lines" ? linesShownAt : progressShownAt).push_back(now);
        if (w.Form->CancelRequested()) ++showingsAfterCancel;
    };
    int servedInRun = 0;
    int servedAfterCancel = 0;
    int asksAtCancel = 0;
    std::size_t linesAtCancel = 0;
    w.View.OnYield = [&](int) {
        if (!w.Form->RunInProgress()) return;
        ++servedInRun;
        if (w.Form->CancelRequested()) ++servedAfterCancel;
        if (servedInRun == 3) {
            linesAtCancel = w.View.Lines.size();
            asksAtCancel = asks;
            w.Form->cmdCancel_Click();
        }
    };
    w.Form->cmdRun_Click();
    EXPECT_TRUE(w.Form->Generator()->LastRunCancelled());
    EXPECT_GT(asksAtCancel, 2 * 3) << "most yields were not served";
    EXPECT_GT(linesAtCancel, 0U);
    EXPECT_GE(servedAfterCancel, 1) << "a yield of the query walk after the Cancel";
    EXPECT_EQ(showingsAfterCancel, 2) << "the lines and the progress, once each, at the end";
    // Lines come in blocks (at most one per served yield and one at the end), never lost or
    // reordered; during the run, a frame or more apart, with events served in between.
    EXPECT_LE(w.View.Blocks, servedInRun + 2);
    ASSERT_FALSE(progressShownAt.empty());
    progressShownAt.erase(progressShownAt.begin());  // the empty bar of the run's start
    for (const auto* shownAt : {&linesShownAt, &progressShownAt}) {
        ASSERT_GE(shownAt->size(), 3U);
        for (std::size_t i = 1; i + 1 < shownAt->size(); ++i) EXPECT_GE((*shownAt)[i] - (*shownAt)[i - 1], 16) << i;
    }
    EXPECT_GT(servedInRun, static_cast<int>(linesShownAt.size()));
    std::vector<Text> expected = FileLines(w.Tbl());
    const std::vector<Text> qry = FileLines(w.Qry());
    expected.insert(expected.end(), qry.begin(), qry.end());
    EXPECT_EQ(NonEmpty(w.View.Lines), NonEmpty(expected));
    // The progress bar moved in steps of several tables, and its last value is the run's last
    // (after a Cancel in the table walk the query module still gets its first query).
    ASSERT_GE(w.View.Progress.size(), 3U);
    EXPECT_LT(w.View.Progress.size(), 40U);
    EXPECT_EQ(w.View.Progress.back().Label, u"queries 1/2");
    EXPECT_TRUE(StartsWith(w.Status(), u"Cancelled")) << A(w.Status());

    // The next run serves its first yield at once, whatever the clock says.
    now = 0;
    servedInRun = 0;
    w.View.OnYield = [&](int) { servedInRun += w.Form->RunInProgress() ? 1 : 0; };
    w.Form->cmdRun_Click();
    EXPECT_GE(servedInRun, 1);
    EXPECT_TRUE(StartsWith(w.Status(), u"Done")) << A(w.Status());
}

// The progress bar is shown less often than the lines: at most once per progress interval,
// in a frame that shows the lines, with the run's last progress at its end.
TEST_F(WindowLogic, ProgressIsShownAtMostOncePerProgressInterval) {
    std::int64_t now = 0;
    Window w(ManyTables(60), {}, {}, [&] { return now += 4; });
    w.ChooseDb();
    std::vector<std::int64_t> linesShownAt;
    std::vector<std::int64_t> progressShownAt;
    w.View.OnShown = [&](const std::string& what) {
        if (w.Form->RunInProgress()) (what == "lines" ? linesShownAt : progressShownAt).push_back(now);
    };
    w.Form->cmdRun_Click();
    ASSERT_TRUE(StartsWith(w.Status(), u"Done")) << A(w.Status());
    const std::int64_t interval = MorvaneWindowServices{}.ProgressIntervalMs;
    ASSERT_GE(progressShownAt.size(), 4U);  // the empty bar, the first frame, ..., the end
    ASSERT_GT(linesShownAt.size(), progressShownAt.size());
    // Between the empty bar of the start and the showing at the end.
    for (std::size_t i = 2; i + 1 < progressShownAt.size(); ++i) {
        EXPECT_GE(progressShownAt[i] - progressShownAt[i - 1], interval) << i;
        EXPECT_NE(std::find(linesShownAt.begin(), linesShownAt.end(), progressShownAt[i]), linesShownAt.end()) << i;
    }
    EXPECT_EQ(w.View.Progress.back().Label, u"queries 2/2");
}

// ---- the status line after real runs, morvane.ini ----

std::shared_ptr<testkit::MemoryDatabase> WithTypeTable() {
    auto db = SmallDatabase();
    auto& color = db->AddTable(u"tblColor");
    color.Describe(u"TypeTable of colours");
    color.AddField(u"lngId");
    color.AddField(u"strType");
    color.AddRecord({1, u"Red"});
    color.AddRecord({2, u"Green"});
    return db;
}

std::shared_ptr<testkit::MemoryDatabase> WithoutPrefixes() {
    auto db = std::make_shared<testkit::MemoryDatabase>();
    db->AddTable(u"Customer").AddField(u"Id");
    db->AddTable(u"Orders").AddField(u"Id");
    db->AddQuery(u"qryOpenOrders").AddField(u"lngOrderId");
    return db;
}

// A type table without records (the generator warns) and a table whose fields the source warns
// about.
std::shared_ptr<testkit::MemoryDatabase> WithTwoWarnings() {
    auto db = SmallDatabase();
    auto& empty = db->AddTable(u"tblEmpty");
    empty.Describe(u"TypeTable without records");
    empty.AddField(u"lngId");
    empty.AddField(u"strType");
    db->AddTable(u"tblLinked").WarnOnFields = u"Table tblLinked: the linked file was not found";
    return db;
}

// Runs with the in-memory source through the window's Run click, and the status line they leave,
// word for word: what was written, what failed, what was kept aside, and what morvane.ini beside
// the database did to the run.
TEST_F(WindowLogic, StatusLineAfterRealRuns) {
    const Text hint = u" (choose yours with Prefixes\u2026)";
    struct Row {
        const char* Name;
        std::shared_ptr<testkit::MemoryDatabase> Db;
        std::function<void(Window&)> Arrange;  // before the Run click
        std::function<Text(const Window&)> Expected;
        bool Runs = true;  // the database is opened
        std::shared_ptr<IFileSystem> Files = {};
        SettingsFileReader ReadSettings = {};
    };
    auto broken = SmallDatabase();
    auto& unreadable = broken->AddTable(u"tblColor");
    unreadable.Describe(u"TypeTable of colours");
    unreadable.AddField(u"lngId");
    unreadable.AddField(u"strType");
    unreadable.FailOpenRecordset = testkit::Fault::Always(3011);
    auto locked = std::make_shared<testkit::FaultyFileSystem>(RealFileSystem());
    locked->Move.fault = testkit::Fault::Always(70);
    locked->Move.pathContains = u"modDbQryDefs";
    auto failOpen = SmallDatabase();

    std::vector<Row> rows;
    rows.push_back({"done", WithTypeTable(), nullptr, [](const Window& w) {
                        return u"Done: 2 table blocks, 1 enumeration and 1 query block written to " + w.Dir;
                    }});
    rows.push_back({"done with warnings, the source's too", WithTwoWarnings(), nullptr, [](const Window& w) {
                        return u"Done with 2 warnings: 3 table blocks, 0 enumerations and 1 query block written to " +
                               w.Dir;
                    }});
    rows.push_back({"done with a failed read", broken, nullptr, [](const Window& w) {
                        return u"Done with 1 error: 2 table blocks, 0 enumerations and 1 query block written to " +
                               w.Dir;
                    }});
    rows.push_back({"cancelled, earlier modules kept", ManyTables(50),
                    [](Window& w) {
                        w.temp.WriteFile("modDbTblDefs.bas", "earlier");
                        w.temp.WriteFile("modDbTblDefs.basbak0", "older");
                        w.temp.WriteFile("modDbQryDefs.bas", "earlier");
                        w.View.OnYield = [&w](int yield) {
                            if (yield == 3) w.Form->cmdCancel_Click();
                        };
                    },
                    [](const Window& w) {
                        return u"Cancelled: the modules in " + w.Dir +
                               u" are incomplete; the earlier ones are kept as modDbTblDefs.basbak1 and "
                               u"modDbQryDefs.basbak0";
                    }});
    rows.push_back(
        {"locked module, Abort", SmallDatabase(), [](Window& w) { w.temp.WriteFile("modDbQryDefs.bas", "held"); },
         [](const Window& w) {
             return u"Failed moving " + w.temp.Path("modDbQryDefs.bas") + u" aside: error 70 (Permission denied)";
         },
         true, locked});
    rows.push_back(
        {"database not opened", failOpen,
         [](Window& w) {
             w.Engine->FailOpen = testkit::Fault::Record(ErrRecord{3049, u"DAO.Workspace", u"Cannot open database."});
         },
         [](const Window& w) {
             return u"Failed: the database could not be opened (" + w.temp.Path("db.mdb") +
                    u"): error 3049 (Cannot open database.)";
         }});
    rows.push_back({"no table has the built-in prefix", WithoutPrefixes(), nullptr, [hint](const Window& w) {
                        return u"Done: 0 table blocks, 0 enumerations and 1 query block written to " + w.Dir +
                               u"; no table name starts with tbl" + hint;
                    }});
    rows.push_back({"morvane.ini names prefixes that match nothing", SmallDatabase(),
                    [](Window& w) { w.temp.WriteFile("morvane.ini", "[prefixes]\ntable = t_, tab\n"); },
                    [hint](const Window& w) {
                        return u"Done: 0 table blocks, 0 enumerations and 1 query block written to " + w.Dir +
                               u"; no table name starts with t_ or tab" + hint;
                    }});
    rows.push_back({"morvane.ini malformed", SmallDatabase(),
                    [](Window& w) { w.temp.WriteFile("morvane.ini", "[prefixes]\ntable tab\n"); },
                    [](const Window& w) {
                        return u"Not run: " + w.temp.Path("morvane.ini") + u":2: expected KEY=VALUE or [SECTION]";
                    },
                    false});
    rows.push_back({"morvane.ini unreadable", SmallDatabase(), nullptr,
                    [](const Window& w) {
                        return u"Not run: " + w.temp.Path("morvane.ini") + u": cannot be read: Permission denied";
                    },
                    false, nullptr,
                    [](const Text&) {
                        SettingsFileRead read;
                        read.State = SettingsFileRead::Result::Unreadable;
                        read.Cause = u"Permission denied";
                        return read;
                    }});

    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        Window w(row.Db, row.Files, row.ReadSettings);
        w.ChooseDb();
        if (row.Arrange) row.Arrange(w);
        w.Form->cmdRun_Click();
        const Text expected = row.Expected(w);
        EXPECT_EQ(A(w.Status()), A(expected));
        ASSERT_EQ(w.View.StatusLines.size(), 1U);
        EXPECT_TRUE(w.Enabled(W::lstInfo));
        EXPECT_EQ(w.Engine->OpenedPaths.size(), row.Runs ? 1U : 0U);
        if (!row.Runs) {
            // One line in the list, the same as the status line, and nothing written.
            ASSERT_EQ(w.View.Lines.size(), 1U);
            EXPECT_EQ(A(w.View.Lines[0]), A(expected));
            EXPECT_FALSE(w.temp.Exists("modDbTblDefs.bas"));
            EXPECT_FALSE(w.temp.Exists("modDbQryDefs.bas"));
            EXPECT_EQ(w.Form->Generator(), nullptr);
        }
    }
}

// Every warning of a run, the schema source's as the generator's, is one line of the list (its
// trace line), and the status counts them.
TEST_F(WindowLogic, WarningsAreListedOnceEach) {
    Window w(WithTwoWarnings());
    w.ChooseDb();
    w.Form->cmdRun_Click();
    std::vector<Text> warnings;
    for (const Text& line : w.View.Lines) {
        if (StartsWith(line, u"Warn:")) warnings.push_back(line);
    }
    ASSERT_EQ(warnings.size(), 2U);
    EXPECT_TRUE(EndsWith(warnings[0],
                         u": Table tblEmpty: the enumeration gt_Empty has no member (no record gives a "
                         u"name and a whole-number id); a comment stands in its place"))
        << A(warnings[0]);
    EXPECT_TRUE(EndsWith(warnings[1], u": Table tblLinked: the linked file was not found")) << A(warnings[1]);
    EXPECT_TRUE(StartsWith(w.Status(), u"Done with 2 warnings: ")) << A(w.Status());
}

// The prefixes of morvane.ini beside the database decide what qualifies and the stems (measured
// after the longer prefix as after "tbl"); the file is read anew at every Run click, and a
// database elsewhere without the file gets the built-in prefixes.
TEST_F(WindowLogic, MorvaneIniBesideTheDatabaseSetsThePrefixes) {
    auto db = std::make_shared<testkit::MemoryDatabase>();
    db->AddTable(u"tab_Customer").AddField(u"lngId");
    db->AddTable(u"tblOld").AddField(u"lngId");
    db->AddTable(u"tab_" + Text(20, u'a')).AddField(u"x");  // a 20-character stem is kept whole
    db->AddQuery(u"vwOrders").AddField(u"lngOrderId");
    db->AddQuery(u"qryKept").AddField(u"a");
    Window w(db);
    w.temp.WriteFile("morvane.ini", "; the project's prefixes\r\n[Prefixes]\r\nTable=tab_\r\nquery=vw,qry\r\n");
    w.ChooseDb();
    w.Form->cmdRun_Click();
    EXPECT_EQ(A(w.Status()), A(u"Done: 2 table blocks, 0 enumerations and 2 query blocks written to " + w.Dir));
    EXPECT_EQ(w.Form->RunSettings().TablePrefixes, std::vector<Text>{u"tab_"});
    EXPECT_EQ(w.Form->RunSettings().QueryPrefixes, (std::vector<Text>{u"vw", u"qry"}));
    const std::string tbl = w.Tbl();
    EXPECT_NE(tbl.find("TDEF_Customer "), std::string::npos);
    EXPECT_NE(tbl.find("TDEF_" + std::string(20, 'a') + " "), std::string::npos);
    EXPECT_EQ(tbl.find("tblOld"), std::string::npos);
    EXPECT_NE(w.Qry().find("QDEF_Orders "), std::string::npos);
    EXPECT_NE(w.Qry().find("QDEF_Kept "), std::string::npos);

    // The file changed: the next run uses what it says now.
    w.temp.WriteFile("morvane.ini", "[prefixes]\ntable=tbl\n");
    w.Form->cmdRun_Click();
    EXPECT_EQ(A(w.Status()), A(u"Done: 1 table block, 0 enumerations and 1 query block written to " + w.Dir));
    EXPECT_NE(w.Tbl().find("TDEF_Old "), std::string::npos);
    EXPECT_EQ(w.Tbl().find("tab_Customer"), std::string::npos);

    // A key the window does not know: the run goes on, and the list says which line it ignored.
    w.temp.WriteFile("morvane.ini", "[prefixes]\ntable=tbl ; ours\ntabel=tab\n");
    const std::size_t before = w.View.Lines.size();
    w.Form->cmdRun_Click();
    EXPECT_TRUE(StartsWith(w.Status(), u"Done: 1 table block")) << A(w.Status());
    ASSERT_GT(w.View.Lines.size(), before);
    EXPECT_EQ(A(w.View.Lines[before]),
              A(w.temp.Path("morvane.ini") + u":3: warning: unknown key 'tabel' in "
                                             u"[prefixes] is ignored (expected table or query)"));

    // Another database, in a directory without the file: the built-in prefixes.
    testkit::TempDir elsewhere;
    elsewhere.WriteFile("other.mdb", "stand-in");
    w.Choose(elsewhere.Path("other.mdb"));
    w.Form->cmdRun_Click();
    EXPECT_TRUE(w.Form->RunSettings().TablePrefixes.empty());
    EXPECT_NE(w.Tbl().find("TDEF_Old "), std::string::npos);
    EXPECT_NE(w.Qry().find("QDEF_Kept "), std::string::npos);
    EXPECT_EQ(w.Qry().find("vwOrders"), std::string::npos);
}

// ---- layout ----

// The first pass with the designed sizes, a client area of 10995 x 8625 and controls that take
// every size asked for; the status area fills the room right of Cancel.
TEST_F(WindowLogic, LayoutWorkedFirstPass) {
    Window w;
    const RecordingView& s = w.View;
    EXPECT_EQ(w.Form->ArrangeBusy(), 0);
    EXPECT_EQ(s.W, 10995.0F);
    EXPECT_EQ(s.H, 8625.0F);
    EXPECT_EQ(s[C::Run], (TwipsRect{50, 8200, 1215, 375}));
    EXPECT_EQ(s[C::Cancel], (TwipsRect{1365, 8200, 1215, 375}));
    EXPECT_EQ(s[C::Frame], (TwipsRect{50, 50, 10895, 1805}));
    EXPECT_EQ(s[C::Dir], (TwipsRect{100, 200, 4358, 1605}));
    EXPECT_EQ(s[C::TxtDb], (TwipsRect{4558, 200, 6237, 375}));
    EXPECT_EQ(s[C::Open], (TwipsRect{4558, 775, 4922, 930}));
    EXPECT_EQ(s[C::Info], (TwipsRect{50, 1955, 10895, 6145}));
    EXPECT_EQ(s[C::Status], (TwipsRect{2680, 8200, 8265, 375}));
    EXPECT_EQ(s[C::Prefixes], (TwipsRect{9580, 775, 1215, 375}));
    EXPECT_EQ(s[C::About], (TwipsRect{9580, 1330, 1215, 375}));
}

// The Open button's height after a pass (930) does not feed the next pass: nothing moves when
// the window keeps its size. A minimised window is not laid out.
TEST_F(WindowLogic, LayoutRepeatedPassesAreStable) {
    Window w;
    const auto first = w.View.Rects;
    for (int pass = 0; pass < 3; ++pass) w.Form->Form_Resize(false);
    EXPECT_EQ(w.View.Rects, first);
    EXPECT_EQ(w.View.H, 8625.0F);
    const int moves = w.View.Moves;
    w.Form->Form_Resize(true);
    EXPECT_EQ(w.View.Moves, moves);
}

bool Overlap(const TwipsRect& a, const TwipsRect& b) {
    return a.Left < b.Left + b.Width && b.Left < a.Left + a.Width && a.Top < b.Top + b.Height &&
           b.Top < a.Top + a.Height;
}

// A window smaller than the minimum grows to it; the buttons sit 50 above the bottom, the list
// ends 100 above them, and the status area overlaps no control of the client area.
TEST_F(WindowLogic, LayoutMinimumSize) {
    struct Row {
        float Width, Height, ExpectedWidth, ExpectedHeight;
    };
    const Row rows[] = {
        {1000, 1000, 6175, 4840},  // both too small
        {6174, 9000, 6175, 9000},  // too narrow only
        {8000, 4839, 8000, 4840},  // too low only
        {6175, 4840, 6175, 4840},  // exactly the minimum
    };
    for (const Row& row : rows) {
        Window w;
        w.View.W = row.Width;
        w.View.H = row.Height;
        w.Form->ArrangeControls();
        const RecordingView& s = w.View;
        EXPECT_EQ(s.W, row.ExpectedWidth) << row.Width;
        EXPECT_EQ(s.H, row.ExpectedHeight) << row.Height;
        EXPECT_EQ(s[C::Run].Top, row.ExpectedHeight - 375 - 50);
        EXPECT_EQ(s[C::Info].Top + s[C::Info].Height, s[C::Run].Top - 100);
        const TwipsRect status = s[C::Status];
        EXPECT_EQ(status.Top, s[C::Cancel].Top);
        EXPECT_EQ(status.Height, s[C::Cancel].Height);
        EXPECT_EQ(status.Left + status.Width, s.W - 50);
        EXPECT_GT(status.Width, 0);
        for (const C other : {C::Run, C::Cancel, C::Frame, C::Info}) {
            EXPECT_FALSE(Overlap(status, s[other])) << static_cast<int>(other);
        }
        // In the frame: the two small buttons beside Open, inside the frame, on nothing else.
        const C inFrame[] = {C::Dir, C::TxtDb, C::Open, C::Prefixes, C::About};
        for (const C one : inFrame) {
            EXPECT_LE(s[one].Left + s[one].Width, s[C::Frame].Width) << static_cast<int>(one);
            EXPECT_GT(s[one].Width, 0) << static_cast<int>(one);
            for (const C other : inFrame) {
                if (one != other) {
                    EXPECT_FALSE(Overlap(s[one], s[other])) << int(one) << " " << int(other);
                }
            }
        }
    }
}

// A list that keeps whole lines shortens itself by d; the window, the buttons and the status
// area follow. At the minimum height the window ends -d below the minimum, pass after pass.
TEST_F(WindowLogic, LayoutListOfWholeLinesShortensTheWindow) {
    Window w;
    w.View.LineHeight = 195;  // 6145 = 31 x 195 + 100: d = -100
    w.Form->ArrangeControls();
    const RecordingView& s = w.View;
    EXPECT_EQ(s[C::Info].Height, 6045.0F);
    EXPECT_EQ(s.H, 8525.0F);
    EXPECT_EQ(s[C::Run].Top, 8100.0F);
    EXPECT_EQ(s[C::Cancel].Top, 8100.0F);
    EXPECT_EQ(s[C::Status].Top, 8100.0F);
    EXPECT_EQ(s[C::Info].Top + s[C::Info].Height + 100, s[C::Run].Top);

    Window low;
    low.View.LineHeight = 200;
    low.View.W = 1000;
    low.View.H = 1000;
    low.Form->ArrangeControls();
    const float asked = (4840.0F - 425.0F) - (50.0F + 200.0F + 1805.0F);  // 2360
    const float d = std::floor(asked / 200.0F) * 200.0F - asked;          // -160
    EXPECT_EQ(low.View.H, 4840.0F + d);
    low.Form->ArrangeControls();
    EXPECT_EQ(low.View.H, 4840.0F + d);
}

// The resize that the routine's own size changes raise does not start a second layout.
TEST_F(WindowLogic, LayoutNestedCallReturnsAtOnce) {
    Window w;
    w.View.W = 100;
    w.View.H = 100;
    int nested = 0;
    w.View.OnOuterChange = [&] {
        ++nested;
        EXPECT_EQ(w.Form->ArrangeBusy(), 1);
        const int moves = w.View.Moves;
        w.Form->Form_Resize(false);
        EXPECT_EQ(w.Form->ArrangeBusy(), 1);
        EXPECT_EQ(w.View.Moves, moves);
    };
    w.Form->ArrangeControls();
    EXPECT_EQ(nested, 3);  // width, height, and the height correction of the last steps
    EXPECT_EQ(w.Form->ArrangeBusy(), 0);
    EXPECT_EQ(w.View[C::Frame].Width, 6175.0F - 100.0F);
}

// A failing step ends the pass and clears the flag; the next pass lays out in full.
TEST_F(WindowLogic, LayoutFailureEndsThePassAndTheNextOneWorks) {
    Window w;
    w.View.Set(C::Dir, {120, 240, 1815, 1440});
    w.View.Moves = 0;
    w.View.FailAtMove = 4;  // the move of the directory list
    w.View.Set(C::Frame, {1, 1, 1, 1});
    w.Form->ArrangeControls();
    EXPECT_EQ(w.Form->ArrangeBusy(), 0);
    EXPECT_EQ(w.View[C::Frame], (TwipsRect{50, 50, 10895, 1805}));
    EXPECT_EQ(w.View[C::Dir], (TwipsRect{120, 240, 1815, 1440}));  // not reached

    w.Form->ArrangeControls();
    EXPECT_EQ(w.View[C::Dir], (TwipsRect{100, 200, 4358, 1605}));
    EXPECT_EQ(w.View[C::Info], (TwipsRect{50, 1955, 10895, 6145}));
}

// ---- status area texts ----

TEST(StatusText, ProgressBar) {
    struct Row {
        RunProgress Progress;
        ProgressBarState Bar;
    };
    const Row rows[] = {
        {{0, 0, 0, 0}, {0, 0, u"tables 0/0"}},
        {{120, 2000, 0, 0}, {120, 2000, u"tables 120/2000"}},
        {{2000, 2000, 0, 20}, {0, 20, u"queries 0/20"}},
        {{2000, 2000, 20, 20}, {20, 20, u"queries 20/20"}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ProgressBarOf(row.Progress), row.Bar) << A(row.Bar.Label);
    }
}

RunOutcome Outcome(RunState state) {
    RunOutcome outcome;
    outcome.State = state;
    return outcome;
}

TEST(StatusText, Outcomes) {
    const Text dir = u"/home/u/out";
    RunOutcome done = Outcome(RunState::Written);
    done.Tables.Blocks = 12;
    done.Tables.Enumerations = 3;
    done.Queries.Blocks = 4;
    RunOutcome one = done;
    one.Tables.Blocks = 1;
    one.Tables.Enumerations = 1;
    one.Queries.Blocks = 0;
    RunOutcome errors = done;
    errors.ErrorTraces = 2;
    RunOutcome oneError = done;
    oneError.ErrorTraces = 1;
    RunOutcome warnings = done;
    warnings.WarningTraces = 2;
    RunOutcome errorAndWarning = done;
    errorAndWarning.ErrorTraces = 1;
    errorAndWarning.WarningTraces = 1;

    RunOutcome cancelled = Outcome(RunState::Cancelled);
    cancelled.ErrorTraces = 5;  // a cancelled run says it is cancelled, whatever else went wrong
    cancelled.Backups = {{dir + u"/modDbTblDefs.bas", dir + u"/modDbTblDefs.basbak2"},
                         {dir + u"/modDbQryDefs.bas", dir + u"/modDbQryDefs.basbak0"}};
    RunOutcome cancelledFirst = Outcome(RunState::Cancelled);

    RunOutcome failed = Outcome(RunState::Failed);
    failed.FailedModule = RunModule::QryDefs;
    failed.FailedStep = RunStep::Write;
    failed.FailedPath = dir + u"/modDbQryDefs.bas";
    failed.Error = ErrRecord{61, u"TextStream", u"Disk full"};
    RunOutcome abort = Outcome(RunState::Failed);
    abort.FailedModule = RunModule::TblDefs;
    abort.FailedStep = RunStep::Backup;
    abort.Error = ErrRecord{70, u"", u""};
    RunOutcome bare = Outcome(RunState::Failed);
    bare.Error = ErrRecord{70, u"", u""};
    RunOutcome notOpened = Outcome(RunState::OpenFailed);
    notOpened.FailedStep = RunStep::Open;
    notOpened.FailedPath = u"/data/app.mdb";
    notOpened.Error = ErrRecord{3049, u"DAO.Workspace", u"Cannot open database."};

    struct Row {
        const char* Name;
        RunOutcome Outcome;
        Text Expected;
    };
    const Row rows[] = {
        {"not run", Outcome(RunState::NotRun), u""},
        {"done", done, u"Done: 12 table blocks, 3 enumerations and 4 query blocks written to /home/u/out"},
        {"done, singular", one, u"Done: 1 table block, 1 enumeration and 0 query blocks written to /home/u/out"},
        {"done with errors", errors,
         u"Done with 2 errors: 12 table blocks, 3 enumerations and 4 query blocks written to /home/u/out"},
        {"done with one error", oneError,
         u"Done with 1 error: 12 table blocks, 3 enumerations and 4 query blocks written to /home/u/out"},
        {"done with warnings", warnings,
         u"Done with 2 warnings: 12 table blocks, 3 enumerations and 4 query blocks written to /home/u/out"},
        {"done with an error and a warning", errorAndWarning,
         u"Done with 1 error and 1 warning: 12 table blocks, 3 enumerations and 4 query blocks written to "
         u"/home/u/out"},
        {"cancelled with backups", cancelled,
         u"Cancelled: the modules in /home/u/out are incomplete; the earlier ones are kept as "
         u"modDbTblDefs.basbak2 and modDbQryDefs.basbak0"},
        {"cancelled, first run", cancelledFirst, u"Cancelled: the modules in /home/u/out are incomplete"},
        {"failed write", failed, u"Failed writing /home/u/out/modDbQryDefs.bas: error 61 (Disk full)"},
        {"abort on a locked module", abort, u"Failed moving modDbTblDefs.bas aside: error 70"},
        {"failed, nothing known but the number", bare, u"Failed: error 70"},
        {"open failed", notOpened,
         u"Failed: the database could not be opened (/data/app.mdb): error 3049 (Cannot open database.)"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(RunStatusText(row.Outcome, dir), row.Expected) << row.Name;
    }
}

// ---- prefixes, About, the path box, the status line's room ----

// The list names every backup the run made, also after Cancel and Abort, and says how to undo
// a move that has nothing new in its place.
TEST_F(WindowLogic, TheListNamesEveryBackupOfARunThatStopped) {
    auto locked = std::make_shared<testkit::FaultyFileSystem>(RealFileSystem());
    locked->Open.fault = testkit::Fault::Always(70);
    locked->Open.pathContains = u"modDbQryDefs";
    Window w(SmallDatabase(), locked);
    w.temp.WriteFile("modDbTblDefs.bas", "earlier tables");
    w.temp.WriteFile("modDbQryDefs.bas", "earlier queries");
    w.ChooseDb();
    w.Form->cmdRun_Click();  // the question is answered Abort
    ASSERT_EQ(w.View.Messages.size(), 1U);
    const Text tbl = w.temp.Path("modDbTblDefs.bas");
    const Text qry = w.temp.Path("modDbQryDefs.bas");
    const std::vector<Text> tail(w.View.Lines.end() - 3, w.View.Lines.end());
    EXPECT_EQ(A(tail[0]), A(u"Saved " + tbl + u" as " + tbl + u"bak0"));
    EXPECT_EQ(A(tail[1]), A(u"Saved " + qry + u" as " + qry + u"bak0"));
    EXPECT_EQ(A(tail[2]), A(u"Nothing new was written to " + qry + u"; to undo, move " + qry + u"bak0 back to it"));
    EXPECT_FALSE(w.temp.Exists("modDbQryDefs.bas"));
}

// The prefixes dialog shows the lists of morvane.ini beside the database and saves the edited
// ones into it, keeping the rest of the file; the next run uses them.
TEST_F(WindowLogic, PrefixesDialogSavesTheListsBesideTheDatabase) {
    auto db = std::make_shared<testkit::MemoryDatabase>();
    db->AddTable(u"tab_Customer").AddField(u"lngId");
    db->AddQuery(u"qryKept").AddField(u"a");
    Window w(db);
    EXPECT_FALSE(w.Enabled(W::cmdPrefixes)) << "no database chosen yet";
    w.temp.WriteFile("morvane.ini", "; ours\n[window]\nwidth=800\n[prefixes]\ntable=tbl  ; old\n");
    w.ChooseDb();
    EXPECT_TRUE(w.Enabled(W::cmdPrefixes));
    w.Form->cmdRun_Click();
    EXPECT_TRUE(EndsWith(w.Status(), u"; no table name starts with tbl (choose yours with Prefixes\u2026)"))
        << A(w.Status());

    w.View.PrefixAnswers.push_back([](PrefixesDialogRequest& r) {
        r.Tables = u"tab_, ,x";  // an empty item: asked again, with the reason
        return true;
    });
    w.View.PrefixAnswers.push_back([](PrefixesDialogRequest& r) {
        r.Tables = u" tab_ , t_";
        return true;
    });
    w.Form->cmdPrefixes_Click();
    ASSERT_EQ(w.View.PrefixRequests.size(), 2U);
    EXPECT_EQ(A(w.View.PrefixRequests[0].Tables), "tbl");
    EXPECT_EQ(A(w.View.PrefixRequests[0].Queries), "");
    EXPECT_EQ(A(w.View.PrefixRequests[0].IniPath), A(w.temp.Path("morvane.ini")));
    EXPECT_EQ(A(w.View.PrefixRequests[1].Problem), "Tables: an empty prefix in the list");
    EXPECT_EQ(w.temp.ReadFile("morvane.ini"), "; ours\n[window]\nwidth=800\n[prefixes]\ntable=tab_,t_  ; old\n");
    EXPECT_EQ(A(w.Status()), A(u"Prefixes saved in " + w.temp.Path("morvane.ini") +
                               u": tables tab_, t_, queries qry (built in); the next Run uses them"));
    w.Form->cmdRun_Click();
    EXPECT_TRUE(StartsWith(w.Status(), u"Done: 1 table block")) << A(w.Status());

    // Cancel changes nothing; a file the window cannot read or parse is kept and said so.
    w.Form->cmdPrefixes_Click();
    EXPECT_EQ(w.temp.ReadFile("morvane.ini"), "; ours\n[window]\nwidth=800\n[prefixes]\ntable=tab_,t_  ; old\n");
    w.temp.WriteFile("morvane.ini", "[prefixes]\ntable tab\n");
    const std::size_t asked = w.View.PrefixRequests.size();
    w.Form->cmdPrefixes_Click();
    EXPECT_EQ(w.View.PrefixRequests.size(), asked) << "no dialog for a file it would have to guess at";
    EXPECT_EQ(A(w.Status()),
              A(u"Prefixes cannot be changed: " + w.temp.Path("morvane.ini") + u":2: expected KEY=VALUE or [SECTION]"));
    EXPECT_EQ(w.temp.ReadFile("morvane.ini"), "[prefixes]\ntable tab\n");
}

TEST_F(WindowLogic, PrefixesThatCannotBeWrittenSayWhy) {
    Window w(SmallDatabase(), {}, {}, {});
    MorvaneWindowServices services;
    w.ChooseDb();
    // A writer that is refused, standing in for a folder the user cannot write.
    testkit::RecordingView view;
    view.Initial = w.Dir;
    services.Engine = w.Engine;
    services.WriteSettingsFile = [](const Text&, const std::string&) { return Text(u"Permission denied"); };
    frmMorvane form(view, services);
    view.Form = &form;
    form.Form_Load();
    gDbPath = w.temp.Path("db.mdb");
    view.PrefixAnswers.push_back([](PrefixesDialogRequest& r) {
        r.Queries = u"vw";
        return true;
    });
    form.cmdPrefixes_Click();
    EXPECT_EQ(A(view.Controls[W::Status].Value),
              A(u"Prefixes not saved: " + w.temp.Path("morvane.ini") + u": cannot be written: Permission denied"));
    EXPECT_FALSE(w.temp.Exists("morvane.ini"));
}

// About names the version, the licence and the log file in an information box.
TEST_F(WindowLogic, AboutNamesVersionLicenceAndLog) {
    testkit::RecordingView view;
    MorvaneWindowServices services;
    services.LogPath = u"/home/ann/.local/state/morvane/morvane.txt";
    frmMorvane form(view, services);
    form.cmdAbout_Click();
    ASSERT_EQ(view.Messages.size(), 1U);
    EXPECT_EQ(A(view.Messages[0].Title), "About Morvane");
    EXPECT_EQ(view.Messages[0].Style, kMbOk + kMbIconInformation);
    const std::string body = A(view.Messages[0].Body);
    EXPECT_NE(body.find("Morvane " MORVANE_TEST_VERSION), std::string::npos) << body;
    EXPECT_NE(body.find("Licence: MIT"), std::string::npos) << body;
    EXPECT_NE(body.find("Log file: /home/ann/.local/state/morvane/morvane.txt"), std::string::npos) << body;
}

// Where the program's own folder was no place to write, the directory list follows the chosen
// database's folder, until the user picks a directory.
TEST_F(WindowLogic, AStandInDirectoryFollowsTheDatabaseUntilTheUserChooses) {
    testkit::TempDir other;
    other.WriteFile("other.mdb", "stand-in");
    Text otherDir = other.Path("");
    otherDir.pop_back();
    Window w;
    w.View.InitialIsStandIn = true;
    w.Form->Form_Load();
    w.ChooseDb();
    EXPECT_EQ(A(w.Form->TargetDir()), A(w.Dir));
    w.Form->txtDb_Change(other.Path("other.mdb"));  // typed or pasted
    EXPECT_EQ(A(w.Form->TargetDir()), A(otherDir));
    EXPECT_EQ(A(gDbPath), A(other.Path("other.mdb")));
    EXPECT_TRUE(w.Enabled(W::cmdRun));
    w.Form->txtDb_Change(other.Path("missing.mdb"));
    EXPECT_FALSE(w.Enabled(W::cmdRun));
    w.View.SetDirPath(u"/chosen/by/hand");
    w.ChooseDb();
    EXPECT_EQ(A(w.Form->TargetDir()), "/chosen/by/hand");

    Window plain;  // the program's own folder: it stays
    plain.View.SetDirPath(u"/program/dir");
    plain.Choose(other.Path("other.mdb"));
    EXPECT_EQ(A(plain.Form->TargetDir()), "/program/dir");
}

// The status line keeps its outcome and counts: the paths give way first, the end only last.
TEST_F(WindowLogic, StatusLineFitLetsThePathsGiveWayFirst) {
    const auto chars = [](const Text& text) { return static_cast<int>(text.size()); };
    const Text dir = u"/home/ann/projects/shop/src";
    const Text line = u"Done: 3 table blocks written to " + dir + u"; 2 warnings";
    EXPECT_EQ(A(FitStatusText(line, {{dir}, {}}, chars, 200)), A(line));
    const Text fitted = FitStatusText(line, {{dir}, {}}, chars, 50);
    EXPECT_EQ(fitted.size(), 50U);
    EXPECT_EQ(A(fitted), A(Text(u"Done: 3 table blocks written to /ho\u2026rc; 2 warnings")));
    const Text cut = FitStatusText(line, {{dir}, {}}, chars, 20);
    EXPECT_EQ(A(cut), A(Text(u"Done: 3 table block\u2026")));
    // The short form stands in before anything of the counts is cut.
    EXPECT_EQ(A(FitStatusText(line, {{dir}, u"Done: 3 tables"}, chars, 20)), "Done: 3 tables");
    EXPECT_EQ(A(FitStatusText(line, {{dir}, u"Done: 3 tables"}, chars, 10)), A(Text(u"Done: 3 t\u2026")));
    EXPECT_EQ(A(FitStatusText(u"Failed: x", {}, chars, 5)), A(Text(u"Fail\u2026")));

    // The window hands the view its paths and the short form with every status line.
    Window w(WithTypeTable());
    w.ChooseDb();
    w.Form->cmdRun_Click();
    EXPECT_EQ(A(w.View.Fit.Compact), "Done: 2 tables, 1 enum, 1 query");
    ASSERT_GE(w.View.Fit.Paths.size(), 2U);
    EXPECT_EQ(A(w.View.Fit.Paths[0]), A(w.Dir));
}

}  // namespace
}  // namespace morvane
