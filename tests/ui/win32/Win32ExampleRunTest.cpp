// The window on a real file: the example database read by the Jet schema source (our own
// decoder, in this process), run through the window, and morvane-gen.exe run by itself on the
// same file; both write the same modules.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Win32TestSupport.h"
#include "platform/ProgramPath.h"
#include "jet/engine/JetSchemaEngine.h"
#include "support/GoldenText.h"
#include "ui/win32/Win32Text.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using W = WindowControl;
using testkit::A;
using testkit::StartsWith;
using testkit::Win32Window;

// morvane-gen.exe (beside this test) run quietly on database, writing into directory; its
// exit status.
DWORD RunGenerator(const Text& database, const Text& directory) {
    const Text program = platform::JoinPath(platform::ProgramDirectory(), u"morvane-gen.exe");
    Text line = u"\"" + program + u"\" -q \"" + database + u"\" \"" + directory + u"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, reinterpret_cast<wchar_t*>(line.data()), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return 0xFFFFFFFF;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return status;
}

// The bytes of a module cut after every CR LF (the last piece may have no line end), with the
// header's generation-time line (line 16) left out.
std::vector<std::string> RawLinesWithoutTimeLine(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", start);
        const std::size_t next = end == std::string::npos ? bytes.size() : end + 2;
        lines.push_back(bytes.substr(start, next - start));
        start = next;
    }
    if (lines.size() >= 16) lines.erase(lines.begin() + 15);
    return lines;
}

// Open and Run on the example database through the window, with the real reader: both modules
// are written, byte for byte those morvane-gen.exe writes on the same file (the time line
// aside), and the golden modules of the example too; the list holds the run's lines.
TEST(Win32WindowRealFile, ExampleRunMatchesMorvaneGen) {
    Win32Window w(std::make_shared<JetSchemaEngine>(), testkit::ReadFileBytes(MORVANE_EXAMPLE_MDB));
    w.ChooseDb();
    ASSERT_EQ(w.Text_(W::txtDb), w.temp.Path("db.mdb"));
    w.Click(W::cmdRun);
    ASSERT_TRUE(StartsWith(w.Text_(W::Status), u"Done: ")) << A(w.Text_(W::Status));
    EXPECT_EQ(w.Dialogs->Unanswered, 0);

    testkit::TempDir alone;
    Text out = alone.Path("");
    while (!out.empty() && out.back() == u'\\') out.pop_back();  // a final separator would escape the quote
    ASSERT_EQ(RunGenerator(w.temp.Path("db.mdb"), out), 0U);

    for (const char* module : {"modDbTblDefs.bas", "modDbQryDefs.bas"}) {
        const std::string byWindow = w.temp.ReadFile(module);
        const std::string byItself = alone.ReadFile(module);
        ASSERT_FALSE(byWindow.empty()) << module;
        EXPECT_EQ(RawLinesWithoutTimeLine(byWindow), RawLinesWithoutTimeLine(byItself)) << module;
        const std::string golden = testkit::ReadFileBytes((fs::path(MORVANE_E2E_GOLDEN) / "example" / module).string());
        EXPECT_EQ(RawLinesWithoutTimeLine(byWindow), RawLinesWithoutTimeLine(golden)) << module;
    }

    // The run's lines in the list: the tables' before the queries'.
    const std::vector<Text> lines = w.ListLines();
    auto firstNaming = [&](const Text& name) {
        return std::find_if(lines.begin(), lines.end(), [&](const Text& l) { return l.find(name) != Text::npos; });
    };
    const auto table = firstNaming(u"tblCustomer");
    const auto query = firstNaming(u"qryOrdersByCustomer");
    ASSERT_NE(table, lines.end());
    ASSERT_NE(query, lines.end());
    EXPECT_LT(table, query);
}

}  // namespace
}  // namespace morvane
