// Bad input gets a clear error, never a crash, a hang or a runaway: reference reader processes
// that fail in every way the parent must survive, and thousands of damaged copies of the real
// fixtures through the program's own path (JetSchemaEngine, our decoder in this process) and
// through the reference reader (a process of its own, libmdb where the build has it).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "FixtureMutants.h"
#include "jet/reading/JetWireFields.h"
#include "jet/reference/JetReaderClient.h"
#include "jet/engine/JetSchemaEngine.h"
#include "text/Err.h"
#include "text/Text.h"
#include "support/TempDir.h"
#include "support/SharedFixtures.h"

namespace morvane {
namespace {

// ---- A fake reader: this test program itself, started with MORVANE_FAKE_READER set. ----

bool ReadExact(int fd, char* p, std::size_t n) {
    while (n > 0) {
        ssize_t got = ::read(fd, p, n);
        if (got <= 0) return false;
        p += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

void Send(const jetwire::Writer& w) {
    std::string f = jetwire::Framed(w.Payload());
    (void)!::write(1, f.data(), f.size());
}

bool NextRequest(std::string& payload) {
    char len[4];
    if (!ReadExact(0, len, 4)) return false;
    jetwire::Reader r(std::string_view(len, 4));
    payload.resize(r.U32());
    return ReadExact(0, payload.data(), payload.size());
}

void AnswerOpenAndCatalog() {
    std::string req;
    NextRequest(req);  // open
    jetwire::Writer open;
    open.U8(jetwire::kOk).U8(1);
    Send(open);
    NextRequest(req);  // catalog: one table
    jetwire::Writer cat;
    cat.U8(jetwire::kOk)
        .U32(1)
        .Str("tblThing")
        .I32(10)
        .I32(1)
        .I32(0)
        .Value({})
        .Value({})
        .Str("")
        .Str("")
        .Str("")
        .I32(-1);
    Send(cat);
}

[[noreturn]] void RunFakeReader(const std::string& mode) {
    std::string req;
    if (mode == "limits") {
        // Answers the open with what it was started with.
        NextRequest(req);
        struct rlimit as {
        }, core{};
        getrlimit(RLIMIT_AS, &as);
        getrlimit(RLIMIT_CORE, &core);
        const char* mdbpath = std::getenv("MDBPATH");
        int extraFds = 0;
        for (int fd = 3; fd < 1024; ++fd)
            if (fcntl(fd, F_GETFD) != -1) ++extraFds;
        std::string msg = "as=" + std::to_string(as.rlim_cur) + " core=" + std::to_string(core.rlim_cur) +
                          " mdbpath=[" + (mdbpath ? mdbpath : "unset") + "] fds=" + std::to_string(extraFds);
        jetwire::Writer w;
        w.U8(jetwire::kFailed).U8(static_cast<std::uint8_t>(jetwire::FailureKind::Damaged)).Str(msg);
        Send(w);
        _exit(0);
    }
    if (mode == "hang-at-open") {
        NextRequest(req);
        for (;;) pause();
    }
    if (mode == "crash-at-open") {
        NextRequest(req);
        std::abort();
    }
    if (mode == "huge-frame") {
        NextRequest(req);
        (void)!::write(1, "\xff\xff\xff\x7f", 4);
        for (;;) pause();
    }
    if (mode == "stderr-flood") {
        NextRequest(req);
        std::string junk(1 << 20, 'e');
        for (int i = 0; i < 32; ++i) (void)!::write(2, junk.data(), junk.size());
        _exit(3);
    }
    if (mode == "out-of-memory") {
        NextRequest(req);
        const char msg[] = "(process:1): GLib-ERROR **: failed to allocate 73400320 bytes\n";
        (void)!::write(2, msg, sizeof msg - 1);
        std::abort();
    }
    if (mode == "late-memory-message") {
        // Output closed first; the reason follows on standard error, then the end. The pauses
        // only make the program see the closed output before the reason in most runs; whichever
        // it sees first, it waits for the end (up to a second, far beyond them), so the verdict
        // does not depend on them.
        NextRequest(req);
        ::close(1);
        usleep(20 * 1000);
        const char msg[] = "(process:1): GLib-ERROR **: failed to allocate 73400320 bytes\n";
        (void)!::write(2, msg, sizeof msg - 1);
        usleep(20 * 1000);
        std::abort();
    }
    if (mode == "close-and-spin") {
        // Output closed, process still there.
        NextRequest(req);
        ::close(1);
        for (;;) pause();
    }
    if (mode == "refuses-memory") {
        NextRequest(req);
        jetwire::Writer w;
        w.U8(jetwire::kFailed).U8(static_cast<std::uint8_t>(jetwire::FailureKind::OutOfMemory)).Str("out of memory");
        Send(w);
        for (;;) pause();
    }
    if (mode == "trickle") {
        // Slow but steady: one byte every 300 ms is progress, not a hang.
        NextRequest(req);
        jetwire::Writer w;
        w.U8(jetwire::kOk).U8(1);
        std::string f = jetwire::Framed(w.Payload());
        for (char c : f) {
            (void)!::write(1, &c, 1);
            usleep(300 * 1000);
        }
        NextRequest(req);
        jetwire::Writer cat;
        cat.U8(jetwire::kOk).U32(0);
        Send(cat);
        while (NextRequest(req)) {
            jetwire::Writer ok;
            ok.U8(jetwire::kOk);
            Send(ok);
        }
        _exit(0);
    }
    AnswerOpenAndCatalog();
    NextRequest(req);  // the table's fields
    if (mode == "die-mid-walk") _exit(0);
    if (mode == "hang-mid-walk")
        for (;;) pause();
    if (mode == "garbage-mid-walk") {
        jetwire::Writer w;
        w.U8(jetwire::kOk).U32(5);  // row count, then nothing of what must follow
        Send(w);
        for (;;) pause();
    }
    _exit(1);
}

const bool kFakeReaderHook = [] {
    if (const char* mode = std::getenv("MORVANE_FAKE_READER")) RunFakeReader(mode);
    return true;
}();

std::string SelfPath() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

Text Fixture(const char* relative) { return Utf8ToText(std::string(MORVANE_ACCESS_FIXTURES) + "/" + relative); }

struct Outcome {
    bool Failed = false;
    ErrRecord Record;
    double Seconds = 0;
};

// Opens with the fake reader and walks everything.
Outcome WalkWith(const char* mode, int watchdog = 1, const Text& file = Fixture("jackcess/queryTestV2000.mdb")) {
    ::setenv("MORVANE_FAKE_READER", mode, 1);
    JetReaderOptions reader;
    reader.ReaderPath = SelfPath();
    reader.WatchdogSeconds = watchdog;
    JetEngineOptions options;
    options.Reading = ReaderClients(reader);
    JetSchemaEngine engine(options);
    Outcome out;
    auto start = std::chrono::steady_clock::now();
    try {
        auto db = engine.OpenDatabase(file);
        for (auto& t : db->TableDefs()) (void)t->Fields();
    } catch (const VbError& e) {
        out.Failed = true;
        out.Record = e.Record();
    }
    out.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::unsetenv("MORVANE_FAKE_READER");
    return out;
}

TEST(JetRobustness, ReaderStartsUnderItsLimits) {
    ::setenv("MDBPATH", "/somewhere/else", 1);
    const int inheritable = ::open("/dev/null", O_RDONLY);  // no O_CLOEXEC, as a careless host has
    Outcome o = WalkWith("limits");
    ::close(inheritable);
    ::unsetenv("MDBPATH");
    ASSERT_TRUE(o.Failed);
    const std::string d = TextToUtf8(o.Record.Description);
    const std::uint64_t limit = JetReaderOptions{}.AddressSpaceBytes;
    const std::string as = limit ? std::to_string(limit) : std::to_string(RLIM_INFINITY);
    if (limit) {
        EXPECT_EQ(limit, 2ull << 30);
    }
    EXPECT_NE(d.find("as=" + as + " "), std::string::npos) << d;
    EXPECT_NE(d.find("core=0"), std::string::npos) << d;
    EXPECT_NE(d.find("mdbpath=[]"), std::string::npos) << d;
    EXPECT_NE(d.find("fds=0"), std::string::npos) << d;
}

TEST(JetRobustness, FailingReadersBecomeOneClearError) {
    struct Case {
        const char* Mode;
        const char* Says;  // besides naming the file and "damaged or not supported"
    } cases[] = {
        {"hang-at-open", "timeout"},
        {"crash-at-open", "ended"},
        {"huge-frame", "malformed"},
        {"stderr-flood", "ended"},
        {"out-of-memory", "memory limit"},
        {"refuses-memory", "memory limit"},
        {"late-memory-message", "memory limit"},
        {"close-and-spin", "ended"},
        {"die-mid-walk", "ended"},
        {"hang-mid-walk", "timeout"},
        {"garbage-mid-walk", "malformed"},
    };
    for (const auto& c : cases) {
        Outcome o = WalkWith(c.Mode);
        SCOPED_TRACE(c.Mode);
        ASSERT_TRUE(o.Failed);
        EXPECT_EQ(o.Record.Number, jeterr::UnrecognizedFormat);
        const std::string d = TextToUtf8(o.Record.Description);
        EXPECT_NE(d.find("queryTestV2000.mdb"), std::string::npos) << d;
        EXPECT_NE(d.find("damaged or not supported"), std::string::npos) << d;
        EXPECT_NE(d.find(c.Says), std::string::npos) << d;
        EXPECT_LT(o.Seconds, 5.0);  // the watchdog is 1 s
    }
}

TEST(JetRobustness, SlowProgressIsNoHang) {
    Outcome o = WalkWith("trickle", 1);
    EXPECT_FALSE(o.Failed) << TextToUtf8(o.Record.Description);
    EXPECT_GT(o.Seconds, 1.0);  // longer than the watchdog in total
}

TEST(JetRobustness, ReaderPathFromTheEnvironment) {
    MORVANE_NEEDS_ACCESS_FIXTURES();
    ::setenv("MORVANE_JET_READER", SelfPath().c_str(), 1);
    ::setenv("MORVANE_FAKE_READER", "limits", 1);
    JetEngineOptions options;
    options.Reading = ReaderClients({});  // no reader path given
    JetSchemaEngine engine(options);
    ErrRecord r;
    try {
        (void)engine.OpenDatabase(Fixture("jackcess/queryTestV2000.mdb"));
    } catch (const VbError& e) {
        r = e.Record();
    }
    ::unsetenv("MORVANE_FAKE_READER");
    ::unsetenv("MORVANE_JET_READER");
    EXPECT_TRUE(Contains(r.Description, u"core=0")) << TextToUtf8(r.Description);
}

TEST(JetRobustness, MissingReaderProgramFailsClearly) {
    MORVANE_NEEDS_ACCESS_FIXTURES();
    JetReaderOptions reader;
    reader.ReaderPath = "/nonexistent/morvane-jet-reader";
    JetEngineOptions options;
    options.Reading = ReaderClients(reader);
    JetSchemaEngine engine(options);
    try {
        (void)engine.OpenDatabase(Fixture("jackcess/queryTestV2000.mdb"));
        ADD_FAILURE() << "must fail";
    } catch (const VbError& e) {
        EXPECT_EQ(e.Record().Number, jeterr::UnrecognizedFormat);
        EXPECT_TRUE(Contains(e.Record().Description, u"queryTestV2000.mdb"));
        EXPECT_TRUE(Contains(e.Record().Description, u"the reader program could not be started"))
            << TextToUtf8(e.Record().Description);
    }
}

// ---- One damage made by hand: a long value whose last chunk points at itself. ----

TEST(JetRobustness, LongValueChainPointingAtItselfEndsAtItsDeclaredLength) {
    MORVANE_NEEDS_ACCESS_FIXTURES();
    // In V2016-longtext.accdb the memo of Table1's only record is a chain of pages 91, 93 and
    // 97; its 12-byte header lies at 413632. The copy makes page 97 point at itself and
    // declares 1 MB, so that following the chain never ends by itself.
    std::string bytes;
    {
        std::ifstream in(std::string(MORVANE_ACCESS_FIXTURES) + "/mdb-reader/V2016-longtext.accdb", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    auto le32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
    };
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
    };
    auto rowStart = [&](std::size_t page) { return page * 4096 + (le32(page * 4096 + 14) & 0x1FFF); };
    ASSERT_EQ(le32(413632), 10000u);    // declared length, multi-page form
    ASSERT_EQ(le32(413636), 91u << 8);  // first chunk: page 91, row 0
    ASSERT_EQ(le32(rowStart(91)), 93u << 8);
    ASSERT_EQ(le32(rowStart(93)), 97u << 8);
    ASSERT_EQ(le32(rowStart(97)), 0u);  // the end of the chain
    put32(rowStart(97), 97u << 8);
    put32(413632, 1u << 20);

    const testkit::TempDir scratch;  // removed with what is in it
    const std::string& dir = scratch.Native();
    const std::string path = dir + "/loop.accdb";
    { std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size())); }
    // libmdb (in the reference reader) follows the chain until the declared length; our own
    // decoder sees the loop and calls the file damaged. Either way the read ends at once.
    std::vector<std::string> backends = {"own"};
#if MORVANE_WITH_LIBMDB
    backends.push_back("libmdb");
#endif
    for (const auto& backend : backends) {
        SCOPED_TRACE(backend);
        JetEngineOptions options;
        if (backend == "libmdb") {
            JetReaderOptions reader;
            reader.WatchdogSeconds = 2;
            reader.Backend = backend;
            options.Reading = ReaderClients(reader);
        }
        JetSchemaEngine engine(options);
        auto start = std::chrono::steady_clock::now();
        auto db = engine.OpenDatabase(Utf8ToText(path));
        std::shared_ptr<ITableDef> table;
        for (auto& t : db->TableDefs())
            if (t->Name() == u"Table1") table = t;
        ASSERT_TRUE(table);
        if (backend == "own") {
            try {
                auto rs = table->OpenRecordset();
                if (!rs->IsEOF()) (void)rs->Fields().at(1)->Value();
                ADD_FAILURE() << "the looping chain was read as data";
            } catch (const VbError& e) {
                EXPECT_TRUE(Contains(e.Record().Description, u"long value chain loops"))
                    << TextToUtf8(e.Record().Description);
            }
        } else {
            auto rs = table->OpenRecordset();
            ASSERT_FALSE(rs->IsEOF());
            Variant v = rs->Fields().at(1)->Value();
            ASSERT_TRUE(std::holds_alternative<Text>(v.Value()));
            const std::size_t chars = std::get<Text>(v.Value()).size();
            EXPECT_GT(chars, 5000u);
            EXPECT_LE(chars, (1u << 20) / 2);  // two bytes a character: never past the declared length
        }
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0);
        db->Close();
    }
    ::unlink(path.c_str());
}

// ---- Mutants of the real fixtures through the real reader. ----

long RssKb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// Every mutant through the engine with the given options: data, or the clear error naming the
// file; within a bounded time; the parent's memory flat.
void MutantsGiveDataOrTheClearError(const JetEngineOptions& options, const int watchdog) {
    const std::vector<std::string> seedBytes = jettest::ReadMutantSeeds();

    // MORVANE_JET_MUTANTS raises the count for a run by hand.
    const char* wanted = std::getenv("MORVANE_JET_MUTANTS");
    const int kMutants = wanted ? std::max(1, std::atoi(wanted)) : jettest::kFixtureMutants;
    const testkit::TempDir scratch;  // removed with what is in it
    const std::string& dir = scratch.Native();

    std::atomic<int> next{0}, data{0}, clear{0}, unclear{0}, slow{0}, died{0}, timedOut{0}, memory{0};
    std::mutex lock;
    std::vector<std::string> problems;
    double slowest = 0;
    const long rssBefore = RssKb();
    auto worker = [&](int id) {
        const std::string path = dir + "/mutant" + std::to_string(id) + ".mdb";
        JetSchemaEngine engine(options);
        for (int i; (i = next++) < kMutants;) {
            std::string bytes = jettest::FixtureMutant(seedBytes, i);
            {
                std::ofstream out(path, std::ios::binary | std::ios::trunc);
                out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            }
            auto start = std::chrono::steady_clock::now();
            try {
                auto db = engine.OpenDatabase(Utf8ToText(path));
                jettest::WalkEverything(*db);
                ++data;
            } catch (const VbError& e) {
                const auto& r = e.Record();
                const bool named = Contains(r.Description, Utf8ToText(path));
                const bool says = Contains(r.Description, u"damaged or not supported");
                if (r.Number == errc::NotValidPassword || (named && says)) {
                    ++clear;
                    if (Contains(r.Description, u"reader ended")) {
                        ++died;
                        // MORVANE_JET_KEEP_DEAD=<dir> keeps the mutants that killed the reader.
                        if (const char* keep = std::getenv("MORVANE_JET_KEEP_DEAD")) {
                            std::ofstream out(std::string(keep) + "/dead" + std::to_string(i) + ".mdb",
                                              std::ios::binary);
                            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
                        }
                    }
                    if (Contains(r.Description, u"timeout")) ++timedOut;
                    if (Contains(r.Description, u"memory limit")) ++memory;
                } else {
                    ++unclear;
                    std::lock_guard<std::mutex> g(lock);
                    problems.push_back("mutant " + std::to_string(i) + ": " + std::to_string(r.Number) + " " +
                                       TextToUtf8(r.Description));
                }
            }
            double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::lock_guard<std::mutex> g(lock);
            slowest = std::max(slowest, secs);
            if (secs > watchdog + 1.0) ++slow;
        }
        ::unlink(path.c_str());
    };
    const unsigned threads = std::max(4u, std::min(8u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(worker, static_cast<int>(t));
    for (auto& t : pool) t.join();

    for (std::size_t i = 0; i < problems.size() && i < 10; ++i) ADD_FAILURE() << problems[i];
    EXPECT_EQ(unclear.load(), 0);
    EXPECT_EQ(data + clear + unclear, kMutants);
    // A mutant may need several exchanges, each bounded by the watchdog; none may hang.
    EXPECT_LT(slowest, 6.0 * watchdog);
    const long grownKb = RssKb() - rssBefore;
#if !defined(__SANITIZE_ADDRESS__)   // its quarantine keeps freed memory
    EXPECT_LT(grownKb, 200 * 1024);  // the parent stays flat
#endif
    std::printf(
        "mutants: %d gave data, %d the clear error (reader died %d, timed out %d, memory limit %d), "
        "%d slower than the watchdog, slowest %.1f s, parent grew %ld KB\n",
        data.load(), clear.load(), died.load(), timedOut.load(), memory.load(), slow.load(), slowest, grownKb);
}

TEST(JetRobustness, MutantsOfTheFixturesGiveDataOrTheClearError) {
    // In this process, as the programs read: no watchdog, so every walk must end by itself
    // (the bound is that of a reader's wait).
    MutantsGiveDataOrTheClearError(JetEngineOptions{}, 2);
}

TEST(JetRobustness, MutantsThroughTheReferenceReader) {
    JetReaderOptions reader;
    reader.WatchdogSeconds = 2;
    JetEngineOptions options;
    options.Reading = ReaderClients(reader);
    MutantsGiveDataOrTheClearError(options, reader.WatchdogSeconds);
}

}  // namespace
}  // namespace morvane
