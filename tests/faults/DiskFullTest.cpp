// The disk fills up while a module is written. The run must end with one error trace, leave no
// file open, keep every earlier module as a backup, and the command line must exit 4 saying why.
//
// The test mounts a small tmpfs (ENOSPC, "Disk full"). Where it may not mount one, it limits the
// file size instead (EFBIG, which the file layer reports as "Path/File access error").
#include <algorithm>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "GeneratorRig.h"
#include "ProgramRun.h"
#include "support/TempDir.h"
#include "text/Err.h"

namespace morvane::faults {
namespace {

// RLIMIT_FSIZE for this process, with SIGXFSZ ignored; both restored at the end of the scope.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &mOld);
        mOldHandler = ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, mOld.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~ScopedFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &mOld);
        ::signal(SIGXFSZ, mOldHandler);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    rlimit mOld{};
    void (*mOldHandler)(int) = SIG_DFL;
};

struct Module {
    const char* name;
    const char* content;
};
// Earlier modules and their backups, each with its own content.
constexpr Module kEarlier[] = {
    {"modDbTblDefs.bas", "table module of yesterday\r\n"},
    {"modDbTblDefs.basbak0", "table module of last week\r\n"},
    {"modDbQryDefs.bas", "query module of yesterday\r\n"},
    {"modDbQryDefs.basbak0", "query module of last week\r\n"},
};

void WriteEarlierModules(const testkit::TempDir& dir, const std::string& sub) {
    for (const auto& m : kEarlier) dir.WriteFile(sub + "/" + m.name, m.content);
}

// A database whose table module is far larger than the room on the disk.
void FillLargeDatabase(testkit::MemoryDatabase& db) {
    for (int t = 0; t < 400; ++t) {
        auto& table = db.AddTable(u"tblLarge" + NumberText(t));
        for (int f = 0; f < 20; ++f) table.AddField(u"strSomeLongerFieldName" + NumberText(f));
    }
    db.AddQuery(u"qryAll").AddField(u"lngId");
}

constexpr std::size_t kRoom = 128 * 1024;

TEST(DiskFull, WhileWritingTheTableModule) {
    testkit::TempDir dir;
    ASSERT_EQ(::mkdir(dir.NativePath("out").c_str(), 0700), 0);
    const std::string out = dir.NativePath("out");
    ScratchMount mount(out, std::to_string(kRoom));
    std::optional<ScopedFileSizeLimit> limit;
    WriteEarlierModules(dir, "out");

    GeneratorRig rig(out);
    FillLargeDatabase(*rig.db);
    testkit::ScopedRecordingDebug debug;
    auto generator = rig.Make();
    ASSERT_NE(generator, nullptr);
    if (!mount.Mounted()) {
        std::fprintf(stderr, "note: no tmpfs here (%s): limiting the file size instead\n", mount.Error().c_str());
        limit.emplace(kRoom);
    }
    generator->Run();
    limit.reset();

    const std::int32_t expected = mount.Mounted() ? errc::DiskFull : errc::PathFileAccess;
    const auto errors = debug->OfKind(u"error");
    ASSERT_EQ(errors.size(), 1u) << (mount.Mounted() ? "tmpfs" : "file size limit");
    EXPECT_EQ(errors[0].Function, u"CDbMorvane.Run");
    // The facade puts the error's source, number and description into the message.
    EXPECT_NE(errors[0].Message.find(u"(" + NumberText(expected) + u")"), Text::npos) << TextToUtf8(errors[0].Message);
    EXPECT_EQ(errors[0].ErrAtCall.Number, expected);
    EXPECT_EQ(generator->LastRunError(), expected);
    EXPECT_TRUE(rig.prompt.Questions.empty()) << "no dialog for a full disk";

    // Closed although the generator is still alive.
    EXPECT_EQ(OpenFilesUnder(out), std::vector<std::string>{});

    // The table module of yesterday went to the next free backup; nothing else was touched: the
    // run ended before the query module.
    EXPECT_EQ(ReadWhole(out + "/modDbTblDefs.basbak0"), kEarlier[1].content);
    EXPECT_EQ(ReadWhole(out + "/modDbTblDefs.basbak1"), kEarlier[0].content);
    EXPECT_EQ(ReadWhole(out + "/modDbQryDefs.bas"), kEarlier[2].content);
    EXPECT_EQ(ReadWhole(out + "/modDbQryDefs.basbak0"), kEarlier[3].content);
    EXPECT_FALSE(ReadWhole(out + "/modDbQryDefs.basbak1"));
    const auto partial = ReadWhole(out + "/modDbTblDefs.bas");
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->rfind("Attribute VB_Name = \"modDbTblDefs\"\r\n", 0), 0u);
    EXPECT_LE(partial->size(), kRoom);
}

TEST(DiskFull, CommandLineExitsFourNamingTheModule) {
    testkit::TempDir dir;
    const auto made = RunProgram({BuiltProgram("morvane-mkdb"), "--synthetic", "40", dir.NativePath("big.mdb")});
    ASSERT_EQ(made.Status, 0) << made.Err;
    ASSERT_EQ(::mkdir(dir.NativePath("out").c_str(), 0700), 0);
    const std::string out = dir.NativePath("out");
    ScratchMount mount(out, std::to_string(kRoom));
    WriteEarlierModules(dir, "out");
    std::optional<rlim_t> limit;
    if (mount.Mounted()) {
        FillUp(out + "/filler");  // not a byte of room left
    } else {
        std::fprintf(stderr, "note: no tmpfs here (%s): limiting the file size instead\n", mount.Error().c_str());
        limit = 4096;  // the synthetic table module is far larger
    }

    const auto run = RunProgram({BuiltProgram("morvane-gen"), dir.NativePath("big.mdb"), out}, limit);

    EXPECT_EQ(run.Status, 4) << run.Err;
    const std::string module = out + "/modDbTblDefs.bas";
    EXPECT_NE(run.Err.find(module), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find(mount.Mounted() ? "Disk full" : "Path/File access error"), std::string::npos) << run.Err;
    // One message; the trace lines are in the log (standard error shows them with -v only).
    EXPECT_EQ(run.Err.rfind("morvane-gen: " + module + ": ", 0), 0u) << run.Err;
    EXPECT_EQ(run.Err.find("ERROR"), std::string::npos) << run.Err;
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
    EXPECT_EQ(ReadWhole(out + "/modDbTblDefs.basbak0"), kEarlier[1].content);
    EXPECT_EQ(ReadWhole(out + "/modDbTblDefs.basbak1"), kEarlier[0].content);
    EXPECT_EQ(ReadWhole(out + "/modDbQryDefs.bas"), kEarlier[2].content);
    EXPECT_EQ(ReadWhole(out + "/modDbQryDefs.basbak0"), kEarlier[3].content);
}

}  // namespace
}  // namespace morvane::faults
