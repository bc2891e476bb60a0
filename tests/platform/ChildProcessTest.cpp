// A child process on pipes, with this test program as the child (started with
// MORVANE_CHILD_TEST set): bytes pass both ways unchanged, the environment is changed as asked,
// standard error is read while the pipes are waited on and kept up to its cap, a silent child
// meets the deadline and runs on until it is killed, and a start that fails says why.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "platform/ChildProcess.h"
#include "platform/ProgramPath.h"
#include "text/Err.h"

namespace morvane::platform {
namespace {

using namespace std::chrono_literals;

// ---- The child ----

void Put(int fd, const std::string& bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const auto put = ::write(fd, bytes.data() + at, static_cast<unsigned>(bytes.size() - at));
        if (put <= 0) std::_Exit(3);
        at += static_cast<std::size_t>(put);
    }
}

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? "<unset>" : "[" + std::string(value) + "]";
}

[[noreturn]] void RunChild(const std::string& mode) {
#ifdef _WIN32
    ::_setmode(0, _O_BINARY);
    ::_setmode(1, _O_BINARY);
#endif
    if (mode == "echo") {
        char buffer[4096];
        for (;;) {
            const auto got = ::read(0, buffer, sizeof buffer);
            if (got <= 0) std::_Exit(0);
            Put(1, std::string(buffer, static_cast<std::size_t>(got)));
        }
    }
    if (mode == "environment") {
        Put(1, "set=" + Variable("MORVANE_CHILD_SET") + " gone=" + Variable("MORVANE_CHILD_GONE") +
                   " kept=" + Variable("MORVANE_CHILD_KEPT") + "\n");
        std::_Exit(0);
    }
    if (mode == "flood-then-quiet") {
        // More standard error than any pipe holds: the child gets on only while it is read.
        Put(2, std::string(1 << 20, 'e'));
        Put(1, "quiet\n");
        for (;;) std::this_thread::sleep_for(1h);
    }
    std::_Exit(64);
}

const bool kChildHook = [] {
    if (const char* mode = std::getenv("MORVANE_CHILD_TEST")) RunChild(mode);
    return true;
}();

// ---- The tests ----

// Sets (or, with nullptr, removes) a variable of this process's environment.
void SetVariable(const char* name, const char* value) {
#ifdef _WIN32
    ::_putenv_s(name, value == nullptr ? "" : value);
#else
    if (value == nullptr) {
        ::unsetenv(name);
    } else {
        ::setenv(name, value, 1);
    }
#endif
}

// This test program on pipes in the given mode.
ChildSpec Self(const char* mode) {
    ChildSpec start;
    start.Program = JoinPath(ProgramDirectory(), ProgramFileName());
    start.Environment = {std::string("MORVANE_CHILD_TEST=") + mode};
    return start;
}

ChildProcess::Deadline In(std::chrono::milliseconds ms) { return std::chrono::steady_clock::now() + ms; }

// Reads until what came ends with the text, or until it holds size bytes.
bool ReadUntil(ChildProcess& child, const std::string& text, std::string& got, std::size_t size = SIZE_MAX) {
    char buffer[4096];
    auto done = [&] {
        return got.size() >= size || (!text.empty() && got.size() >= text.size() &&
                                      got.compare(got.size() - text.size(), text.size(), text) == 0);
    };
    while (!done()) {
        std::size_t moved = 0;
        const std::size_t want = std::min(sizeof buffer, size - got.size());
        if (child.Read(buffer, want, moved, In(60s)) != ChildWait::Ready) return false;
        got.append(buffer, moved);
    }
    return true;
}

TEST(ChildProcess, BytesPassBothWaysUnchanged) {
    ChildProcess child;
    ASSERT_TRUE(child.Start(Self("echo"))) << child.Failure().Step << ": " << child.Failure().Reason;
    ASSERT_TRUE(child.Running());
    // Line ends, 0x1A (the end of a text file) and NUL pass untouched, in pieces of every size.
    std::string bytes = std::string("a\nb\r\nc\x1a", 7) + std::string(1, '\0');
    for (int i = 0; bytes.size() < 200000; ++i) bytes += static_cast<char>(i * 7);
    std::string back;
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t put = 0;
        ASSERT_EQ(child.Write(bytes.data() + at, std::min<std::size_t>(bytes.size() - at, 3000), put, In(60s)),
                  ChildWait::Ready);
        ASSERT_GT(put, 0u);
        at += put;
        ASSERT_TRUE(ReadUntil(child, {}, back, at));
    }
    EXPECT_EQ(back, bytes);
    child.Kill();
    EXPECT_FALSE(child.Running());
    std::size_t moved = 0;
    char c = 0;
    EXPECT_EQ(child.Read(&c, 1, moved, In(1s)), ChildWait::Ended) << "a reaped child has no pipes";
}

TEST(ChildProcess, TheEnvironmentIsChangedAsAsked) {
    SetVariable("MORVANE_CHILD_SET", "before");
    SetVariable("MORVANE_CHILD_GONE", "here");
    SetVariable("MORVANE_CHILD_KEPT", "kept");
    ChildSpec start = Self("environment");
    start.Environment.push_back("MORVANE_CHILD_SET=after");
    start.Environment.push_back("MORVANE_CHILD_GONE");
    ChildProcess child;
    const bool started = child.Start(start);
    for (const char* name : {"MORVANE_CHILD_SET", "MORVANE_CHILD_GONE", "MORVANE_CHILD_KEPT"})
        SetVariable(name, nullptr);
    ASSERT_TRUE(started) << child.Failure().Step << ": " << child.Failure().Reason;
    std::string said;
    ASSERT_TRUE(ReadUntil(child, "\n", said));
    EXPECT_EQ(said, "set=[after] gone=<unset> kept=[kept]\n");
    EXPECT_TRUE(child.AwaitEnd(60s));
    EXPECT_FALSE(child.Running());
}

TEST(ChildProcess, StandardErrorIsReadMeanwhileAndKeptUpToItsCap) {
    ChildSpec start = Self("flood-then-quiet");
    start.StderrCapBytes = 1000;
    ChildProcess child;
    ASSERT_TRUE(child.Start(start));
    std::string said;
    ASSERT_TRUE(ReadUntil(child, "quiet\n", said)) << "the child stalled on its standard error";
    // Silent now: the wait ends at its deadline, and the child runs on.
    char c = 0;
    std::size_t moved = 0;
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(child.Read(&c, 1, moved, In(300ms)), ChildWait::Timeout);
    const auto waited = std::chrono::steady_clock::now() - before;
    EXPECT_GE(waited, 250ms);
    EXPECT_LT(waited, 10s);
    EXPECT_TRUE(child.Running());
    EXPECT_FALSE(child.AwaitEnd(50ms));
    child.Kill();
    EXPECT_FALSE(child.Running());
    EXPECT_EQ(child.Stderr(), std::string(1000, 'e'));
}

TEST(ChildProcess, AStartThatFailsSaysWhy) {
    for (const bool detached : {false, true}) {
        SCOPED_TRACE(detached ? "detached" : "on pipes");
        ChildSpec start;
        start.Program = JoinPath(ProgramDirectory(), ExecutableFileName(u"no-such-program"));
        start.Detached = detached;
        ChildProcess child;
        EXPECT_FALSE(child.Start(start));
        EXPECT_FALSE(child.Running());
        EXPECT_EQ(child.Failure().Number, errc::FileNotFound);
        EXPECT_FALSE(child.Failure().Step.empty());
        EXPECT_FALSE(child.Failure().Reason.empty());
        EXPECT_FALSE(child.Failure().Message.empty());
    }
}

}  // namespace
}  // namespace morvane::platform
