// The working trace sink: line formats, return values, the log file, its records and its failures.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "DiagTestSupport.h"
#include "diagnostics/CDebug.h"
#include "diagnostics/LogTimestamp.h"
#include "platform/ProgramPath.h"
#include "text/Err.h"

namespace morvane::test {
namespace {

using namespace std::string_literals;

enum class Op { In, Out, Trace, Warn, Error, Through, Clear };

void Call(CDebug& dbg, Op op, const Text& label, const Text& msg) {
    switch (op) {
    case Op::In: dbg.TraceIn(label, msg); break;
    case Op::Out: dbg.Traceout(label, msg); break;
    case Op::Trace: dbg.Trace(label, msg); break;
    case Op::Warn: dbg.TraceWarn(label, msg); break;
    case Op::Error: dbg.TraceError(label, msg, false); break;
    case Op::Through: dbg.TraceThrough(msg); break;
    case Op::Clear: dbg.TraceClear(); break;
    }
}

std::string Spaces(std::size_t n) { return std::string(n, ' '); }

class CDebugTest : public DiagnosticsTest {};

struct LineCase {
    const char* name;
    Text prefix;
    Op op;
    Text label;
    Text msg;
    std::string expected;  // the debug output, Windows-1252
};

// Labels of 0, 14, 31, 32 and 40 characters.
const Text kLabel14 = u"CDbMorvane.Run";
const Text kLabel31 = u"CDbMorvane.WriteQueryDefinition";
const Text kLabel32 = u"CDbMorvane.WriteTableDefinitions";
const Text kLabel40 = u"CDbMorvane.Connection_Open /data/abc.mdb";

TEST_F(CDebugTest, EveryOperationFormsItsLine) {
    ASSERT_EQ(kLabel31.size(), 31u);
    ASSERT_EQ(kLabel32.size(), 32u);
    ASSERT_EQ(kLabel40.size(), 40u);
    const LineCase cases[] = {
        {"prefix gets a dot", u"Morvane", Op::Trace, kLabel14, u"started",
         "Trace: Morvane.CDbMorvane.Run" + Spaces(18) + ": started"},
        {"prefix keeps its dot", u"Morvane.", Op::Trace, kLabel14, u"x",
         "Trace: Morvane.CDbMorvane.Run" + Spaces(18) + ": x"},
        {"empty prefix is a dot", u"", Op::Trace, kLabel14, u"x", "Trace: .CDbMorvane.Run" + Spaces(18) + ": x"},
        {"dot inside the prefix only", u"a.b", Op::Trace, kLabel14, u"x",
         "Trace: a.b.CDbMorvane.Run" + Spaces(18) + ": x"},
        {"TraceIn head", u"P", Op::In, kLabel14, u"m", ">>>>>: P.CDbMorvane.Run" + Spaces(18) + ": m"},
        {"Traceout head", u"P", Op::Out, kLabel14, u"m", "<<<<<: P.CDbMorvane.Run" + Spaces(18) + ": m"},
        {"TraceWarn head has two spaces", u"P", Op::Warn, kLabel14, u"m",
         "Warn:  P.CDbMorvane.Run" + Spaces(18) + ": m"},
        {"TraceError head", u"P", Op::Error, kLabel14, u"m", "ERROR: P.CDbMorvane.Run" + Spaces(18) + ": m"},
        {"empty label is 32 spaces", u"P", Op::Trace, u"", u"m", "Trace: P." + Spaces(32) + ": m"},
        {"31 characters get one space", u"P", Op::Trace, kLabel31, u"m",
         "Trace: P.CDbMorvane.WriteQueryDefinition : m"},
        {"32 characters fill the column", u"P", Op::Trace, kLabel32, u"m",
         "Trace: P.CDbMorvane.WriteTableDefinitions: m"},
        {"40 characters are shown whole", u"P", Op::Trace, kLabel40, u"m",
         "Trace: P.CDbMorvane.Connection_Open /data/abc.mdb: m"},
        {"empty message", u"P", Op::Trace, kLabel32, u"", "Trace: P.CDbMorvane.WriteTableDefinitions: "},
        {"Windows-1252 in label and message", u"P", Op::Trace, u"Caf\u00e9", u"\u20ac \u0416",
         "Trace: P.Caf\xe9" + Spaces(28) + ": \x80 ?"},
        {"TraceThrough passes the text alone", u"P", Op::Through, kLabel14, u"raw: text", "raw: text"},
        {"TraceClear asks the viewer to clear", u"P", Op::Clear, kLabel14, u"", "DBGVIEWCLEAR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDebug dbg;
        dbg.Init(c.prefix, false, false);
        mOutput.clear();
        Call(dbg, c.op, c.label, c.msg);
        ASSERT_EQ(mOutput.size(), 1u);
        EXPECT_EQ(mOutput[0], c.expected);
    }
}

TEST_F(CDebugTest, BeforeInitTheHeadsAreBareAndTheSwitchesOff) {
    CDebug dbg;
    EXPECT_FALSE(dbg.StopOnError());
    EXPECT_FALSE(dbg.WriteToFile());
    dbg.Trace(u"L", u"m");
    ASSERT_EQ(mOutput.size(), 1u);
    EXPECT_EQ(mOutput[0], "L" + Spaces(31) + ": m");
}

TEST_F(CDebugTest, InitAgainReplacesPrefixAndSwitches) {
    CDebug dbg;
    dbg.Init(u"One", true, true);
    dbg.Init(u"Two", false, false);
    EXPECT_FALSE(dbg.StopOnError());
    EXPECT_FALSE(dbg.WriteToFile());
    dbg.Trace(kLabel32, u"m");
    EXPECT_EQ(mOutput.back(), "Trace: Two.CDbMorvane.WriteTableDefinitions: m");
}

struct SecondLineCase {
    const char* name;
    Text label;
    Text msg;
    std::optional<ErrRecord> error;  // the error being handled, if any
    std::string expected;
};

TEST_F(CDebugTest, ErrorDetailsStandBelowTheMessage) {
    const std::string head14 = "ERROR: App.CDbMorvane.Run" + Spaces(18) + ": ";
    const std::string head40 = "ERROR: App.CDbMorvane.Connection_Open /data/abc.mdb: ";
    const SecondLineCase cases[] = {
        {"number and description", kLabel14, u"open failed", ErrRecord{70, u"CDbMorvane", u"Permission denied"},
         head14 + "open failed\r\n" + Spaces(45) + "70: Permission denied"},
        {"long label moves the column", kLabel40, u"m", ErrRecord{3024, u"DAO", u"Could not find file"},
         head40 + "m\r\n" + Spaces(53) + "3024: Could not find file"},
        {"negative number keeps its sign", kLabel14, u"m", ErrRecord{-2147217900, u"Jet", u"Jet says no"},
         head14 + "m\r\n" + Spaces(45) + "-2147217900: Jet says no"},
        {"no error being handled shows 0", kLabel14, u"m", std::nullopt, head14 + "m\r\n" + Spaces(45) + "0: "},
        {"empty message", kLabel14, u"", ErrRecord{5, u"x", u"Invalid procedure call or argument"},
         head14 + "\r\n" + Spaces(45) + "5: Invalid procedure call or argument"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDebug dbg;
        dbg.Init(u"App", false, false);
        mOutput.clear();
        std::optional<ErrHandling> handling;
        if (c.error) handling.emplace(*c.error);
        dbg.TraceError(c.label, c.msg, true);
        ASSERT_EQ(mOutput.size(), 1u);
        EXPECT_EQ(mOutput[0], c.expected);
        // The number starts in the column of the message.
        const std::string& text = mOutput[0];
        const auto lineEnd = text.find("\r\n");
        ASSERT_NE(lineEnd, std::string::npos);
        const std::string second = text.substr(lineEnd + 2);
        EXPECT_EQ(second.find_first_not_of(' '), lineEnd - TextToAnsi(c.msg).size());
    }
}

TEST_F(CDebugTest, ErrorWithoutDetailsIsOneLineEvenWhileAnErrorIsHandled) {
    CDebug dbg;
    dbg.Init(u"App", false, false);
    ErrHandling handling(ErrRecord{70, u"CDbMorvane", u"Permission denied"});
    dbg.TraceError(kLabel32, u"m");
    ASSERT_EQ(mOutput.size(), 1u);
    EXPECT_EQ(mOutput[0], "ERROR: App.CDbMorvane.WriteTableDefinitions: m");
}

TEST_F(CDebugTest, ReturnValuesFollowTheStopOnErrorSwitch) {
    struct Switches {
        bool stop;
        bool write;
    };
    for (const Switches s :
         {Switches{false, true}, Switches{true, true}, Switches{false, false}, Switches{true, false}}) {
        SCOPED_TRACE(testing::Message() << "stop=" << s.stop << " write=" << s.write);
        CDebug dbg;
        dbg.Init(u"App", s.stop, s.write);
        EXPECT_EQ(dbg.StopOnError(), s.stop);
        EXPECT_EQ(dbg.WriteToFile(), s.write);
        EXPECT_TRUE(dbg.TraceIn(u"L", u"m"));
        EXPECT_TRUE(dbg.Traceout(u"L", u"m"));
        EXPECT_TRUE(dbg.Trace(u"L", u"m"));
        EXPECT_TRUE(dbg.TraceWarn(u"L", u"m"));
        EXPECT_EQ(dbg.TraceError(u"L", u"m"), s.stop);
        EXPECT_EQ(dbg.TraceError(u"L", u"m", true), s.stop);
        dbg.SetStopOnError(!s.stop);
        EXPECT_EQ(dbg.StopOnError(), !s.stop);
        EXPECT_EQ(dbg.TraceError(u"L", u"m"), !s.stop);
    }
}

TEST_F(CDebugTest, LogFileGrowsAcrossSinkLifetimesRecordByRecord) {
    const fs::path log = LogPath();
    fs::create_directories(log.parent_path());
    WriteBytes(log, "\"from an earlier run\"\r\n");
    const std::size_t descriptors = OpenHandleCount();
    std::string expected = "\"from an earlier run\"\r\n";
    {
        CDebug first;
        first.Init(u"Morvane", false, true);
        EXPECT_EQ(first.LogPath(), PathText(log));
        first.Trace(kLabel14, u"say \"hi\"");
        expected += "\"Trace: Morvane.CDbMorvane.Run" + Spaces(18) + ": say \"hi\"\"\r\n";
        // Each record is complete in the file as soon as the call returns.
        EXPECT_EQ(ReadLogRecords(log), expected);
        ErrHandling handling(ErrRecord{70, u"CDbMorvane", u"Permission denied"});
        first.TraceError(kLabel14, u"", true);
        expected +=
            "\"ERROR: Morvane.CDbMorvane.Run" + Spaces(18) + ": \r\n" + Spaces(49) + "70: Permission denied\"\r\n";
        EXPECT_EQ(ReadLogRecords(log), expected);
    }
    EXPECT_EQ(OpenHandleCount(), descriptors) << "the sink's end closes its log";
    {
        CDebug second;
        second.Init(u"Morvane", false, true);
        second.TraceWarn(u"x", u"Caf\u00e9 \u20ac \u2603 \"");
        second.TraceClear();
        second.TraceThrough(u"");
    }
    expected += "\"Warn:  Morvane.x" + Spaces(31) + ": Caf\xe9 \x80 ? \"\"\r\n";
    expected += "\"DBGVIEWCLEAR\"\r\n";
    expected += "\"\"\r\n";
    std::vector<std::string> stamps;
    EXPECT_EQ(ReadLogRecords(log, &stamps), expected);
    EXPECT_EQ(stamps.size(), 5u) << "one stamp per record, none on a second line";
    EXPECT_TRUE(std::is_sorted(stamps.begin(), stamps.end())) << "the records of one zone sort by time";
}

TEST_F(CDebugTest, RecordsLeadWithTheLocalTimeOfTheirWriting) {
    CDebug dbg;
    dbg.Init(u"App", false, true);
    const std::string before = LocalTimestamp(std::chrono::system_clock::now());
    dbg.TraceThrough(u"now");
    const std::string after = LocalTimestamp(std::chrono::system_clock::now());
    std::vector<std::string> stamps;
    EXPECT_EQ(ReadLogRecords(LogPath(), &stamps), "\"now\"\r\n");
    ASSERT_EQ(stamps.size(), 1u);
    EXPECT_EQ(ReadBytes(LogPath()), "\"" + stamps[0] + "\",\"now\"\r\n") << "the stamp is a quoted leading field";
    EXPECT_LE(before, stamps[0]);
    EXPECT_LE(stamps[0], after);
    EXPECT_EQ(mOutput, std::vector<std::string>{"now"}) << "the debug output carries no stamp";
}

TEST_F(CDebugTest, LogIsMadeWithItsFirstRecordAndNeverBesideTheProgram) {
    const fs::path log = LogPath();
    {
        CDebug dbg;
        dbg.Init(u"App", true, true);
        EXPECT_EQ(dbg.LogPath(), PathText(log));
    }
    EXPECT_FALSE(fs::exists(log.parent_path())) << "a start that logs nothing leaves nothing, not even the folder";
    {
        CDebug dbg;
        dbg.Init(u"App", false, false);
        dbg.Trace(u"L", u"one");
        dbg.TraceError(u"L", u"two", true);
        dbg.TraceClear();
        EXPECT_EQ(mOutput.size(), 3u) << "the debug output still gets every line";
        EXPECT_FALSE(fs::exists(log)) << "WriteToFile off: no file";
        dbg.SetWriteToFile(true);
        dbg.TraceThrough(u"three");
        dbg.SetWriteToFile(false);
        dbg.TraceThrough(u"four");
    }
    EXPECT_EQ(ReadLogRecords(log), "\"three\"\r\n");
    EXPECT_TRUE(fs::is_empty(mProgramDir)) << "nothing is written into the program's own folder";
}

TEST_F(CDebugTest, LogThatCannotBeMadeIsTriedAgainWithEveryRecord) {
    // The state folder cannot be made while its base is a regular file. (A check that really
    // opens is needed: as root, every mode bit allows.)
    const fs::path blocker = mTemp / "blocker";
    WriteBytes(blocker, "");
    ScopedEnv state(kStateVariable, blocker.string());
    CDebug dbg;
    dbg.Init(u"App", false, true);
    const fs::path log = blocker / kStateFolder / (TextToUtf8(platform::ProgramName()) + ".txt");
    EXPECT_EQ(dbg.LogPath(), PathText(log));
    dbg.TraceThrough(u"lost while nothing can be made");
    dbg.TraceThrough(u"lost again");
    fs::remove(blocker);
    fs::create_directories(blocker);
    dbg.TraceThrough(u"written");
    dbg.TraceThrough(u"written too");
    EXPECT_EQ(ReadLogRecords(log), "\"written\"\r\n\"written too\"\r\n");
    EXPECT_EQ(mOutput.size(), 4u);
}

TEST_F(CDebugTest, WithoutAStateFolderThereIsNoLogButTheDebugOutputGoesOn) {
    ScopedEnv noState(kStateVariable, std::nullopt);
    ScopedEnv noHome("HOME", std::nullopt);
    CDebug dbg;
    dbg.Init(u"App", false, true);
    EXPECT_EQ(dbg.LogPath(), u"");
    EXPECT_TRUE(dbg.Trace(u"L", u"m"));
    EXPECT_EQ(mOutput.size(), 1u);
    EXPECT_TRUE(fs::is_empty(mProgramDir));
}

TEST_F(CDebugTest, LogIsReopenedAfterEveryRecord) {
    // A log moved away between two lines (as a log rotation does) gets the next record, which
    // was written through the handle still open; the record after it lands in a new file.
    const fs::path log = LogPath();
    CDebug dbg;
    dbg.Init(u"App", false, true);
    dbg.TraceThrough(u"one");
    fs::rename(log, mTemp / "moved.txt");
    dbg.TraceThrough(u"two");
    dbg.TraceThrough(u"three");
    EXPECT_EQ(ReadLogRecords(mTemp / "moved.txt"), "\"one\"\r\n\"two\"\r\n");
    EXPECT_EQ(ReadLogRecords(log), "\"three\"\r\n");
}

}  // namespace
}  // namespace morvane::test
