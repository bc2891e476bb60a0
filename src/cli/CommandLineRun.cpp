#include "cli/CommandLineRun.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "cli/CliOptions.h"
#include "cli/Console.h"
#include "cli/ModuleCompare.h"
#include "cli/ProgressLine.h"
#include "cli/RecordingFileSystem.h"
#include "cli/RecordingSchemaEngine.h"
#include "cli/SchemaReport.h"
#include "cli/StderrLog.h"
#include "cli/TerminalPrompt.h"
#include "diagnostics/modToolDbg.h"
#include "generator/CDbMorvane.h"
#include "text/Err.h"

namespace morvane {

namespace {

constexpr const char* kTblModule = "modDbTblDefs.bas";
constexpr const char* kQryModule = "modDbQryDefs.bas";
constexpr const char* kProgram = "morvane-gen: ";

std::string ErrText(const ErrRecord& record) {
    std::string text = TextToUtf8(record.Description);
    if (text.empty()) text = TextToUtf8(StandardDescription(record.Number));
    if (text.empty()) text = "error";
    return text + " (error " + std::to_string(record.Number) + ")";
}

// Registers a trace listener for the lifetime of the object.
class ListenerScope {
public:
    explicit ListenerScope(std::shared_ptr<ILog> log) : mLog(std::move(log)) { LogAdd(mLog); }
    ~ListenerScope() { LogRemove(mLog); }
    ListenerScope(const ListenerScope&) = delete;
    ListenerScope& operator=(const ListenerScope&) = delete;

private:
    std::shared_ptr<ILog> mLog;
};

// The owner's side of the generator's events.
class CliEvents final : public IMorvaneEvents {
public:
    CliEvents(Console& console, bool verbose, const std::atomic<bool>* interrupted)
        : mConsole(console), mVerbose(verbose), mInterrupted(interrupted) {}

    void checkCancel(bool& vCancel) override { vCancel = mInterrupted != nullptr && mInterrupted->load(); }

    // Lists the text as the window does: split at every CR LF, each piece one line.
    void Report(const Text& vInfo) override {
        if (!mVerbose || vInfo.empty()) return;
        std::string lines;
        for (const TextView piece : SplitAtLineEnds(vInfo)) {
            lines += TextToUtf8(piece);
            lines += '\n';
        }
        mConsole.OutRaw(lines);
    }

private:
    Console& mConsole;
    bool mVerbose;
    const std::atomic<bool>* mInterrupted;
};

// Why a database path cannot be opened before any reader is started; empty when it can be tried.
std::string PathProblem(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return "no such file";
        return std::strerror(errno);
    }
    if (S_ISDIR(info.st_mode)) return "it is a directory, not a database file";
    if (!S_ISREG(info.st_mode)) return "it is not a regular file";
    return {};
}

// What is wrong with the directory of a module that could not be written; empty when nothing
// shows (the file layer's error numbers do not tell a missing directory from a read-only one).
std::string DirectoryHint(const std::string& modulePath) {
    const std::string::size_type slash = modulePath.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : modulePath.substr(0, slash);
    struct stat info {};
    if (::stat(dir.c_str(), &info) != 0) {
        if (errno == ENOENT) return "the directory '" + dir + "' does not exist";
        if (errno == ENOTDIR) return "a part of '" + dir + "' is not a directory";
        return "'" + dir + "': " + std::strerror(errno);
    }
    if (!S_ISDIR(info.st_mode)) return "'" + dir + "' is not a directory";
    struct statvfs volume {};
    if (::statvfs(dir.c_str(), &volume) == 0 && (volume.f_flag & ST_RDONLY) != 0) {
        return "the directory '" + dir + "' is on a read-only file system";
    }
    if (::access(dir.c_str(), W_OK) != 0) return "the directory '" + dir + "' is not writable";
    return {};
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

std::string TempRootOf(const CliContext& context) {
    if (!context.TempRoot.empty()) return context.TempRoot;
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

// A private directory for --check, removed with everything in it at the end of the scope.
class PrivateDirectory {
public:
    explicit PrivateDirectory(const std::string& root) {
        std::string pattern = root + "/morvane-gen-check.XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr) mPath = pattern;
    }
    ~PrivateDirectory() {
        if (!mPath.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(mPath, ignored);
        }
    }
    PrivateDirectory(const PrivateDirectory&) = delete;
    PrivateDirectory& operator=(const PrivateDirectory&) = delete;
    [[nodiscard]] const std::string& Path() const noexcept { return mPath; }

private:
    std::string mPath;
};

class Runner {
public:
    Runner(const CliOptions& options, CliContext& context) : mOptions(options), mContext(context), mCon(*context.Con) {}

    int Run() {
        if (mOptions.Mode == CliMode::Schema) return RunSchema();
        return RunGenerator();
    }

private:
    [[nodiscard]] bool Quiet() const { return mOptions.Verbosity == CliVerbosity::Quiet; }
    [[nodiscard]] bool Interrupted() const { return mContext.Interrupted != nullptr && mContext.Interrupted->load(); }

    int CannotOpen(const std::string& cause) {
        mCon.Err(kProgram + std::string("cannot open database '") + mOptions.Database + "': " + cause);
        return cliexit::DatabaseNotOpened;
    }

    int OpenFailure(const RecordingSchemaEngine& engine) {
        if (engine.OpenFailure()) return CannotOpen(ErrText(*engine.OpenFailure()));
        return CannotOpen("the reader gave no database");
    }

    int RunSchema() {
        if (std::string problem = PathProblem(mOptions.Database); !problem.empty()) return CannotOpen(problem);
        auto engine = std::make_shared<RecordingSchemaEngine>(mContext.Engine);
        const Text path = Utf8ToText(mOptions.Database);
        std::shared_ptr<IDatabase> database;
        try {
            database = engine->OpenDatabase(path);
        } catch (...) {
            // The recording engine kept the record.
        }
        if (!database) return OpenFailure(*engine);
        const bool complete = WriteSchemaReport(*database, path, mCon.OutStream(), [&] { return Interrupted(); });
        mCon.OutStream().flush();
        Step([&] { database->Close(); });
        if (!complete || Interrupted()) {
            if (!Quiet()) mCon.Err(kProgram + std::string("cancelled; the JSON on standard output is incomplete"));
            return cliexit::Cancelled;
        }
        return cliexit::Written;
    }

    int RunGenerator() {
        if (std::string problem = PathProblem(mOptions.Database); !problem.empty()) return CannotOpen(problem);
        const bool check = mOptions.Mode == CliMode::Check;
        const std::string directory = mOptions.Directory.empty() ? "." : mOptions.Directory;

        std::unique_ptr<PrivateDirectory> scratch;
        std::string target = directory;
        if (check) {
            scratch = std::make_unique<PrivateDirectory>(TempRootOf(mContext));
            if (scratch->Path().empty()) {
                mCon.Err(kProgram + std::string("cannot create a temporary directory in ") + TempRootOf(mContext) +
                         ": " + std::strerror(errno));
                return cliexit::ModuleNotWritten;
            }
            target = scratch->Path();
        }
        const std::string tblPath = ModulePath(target, kTblModule);
        const std::string qryPath = ModulePath(target, kQryModule);

        auto engine = std::make_shared<RecordingSchemaEngine>(mContext.Engine);
        auto files = std::make_shared<RecordingFileSystem>(mContext.Files ? mContext.Files : RealFileSystem());
        TerminalPrompt prompt(mCon, mContext.Interactive, mContext.PromptInput);
        ProgressLine progress(mCon);
        CliEvents events(mCon, mOptions.Verbosity == CliVerbosity::Verbose, mContext.Interrupted);

        MorvaneServices services;
        services.Engine = engine;
        services.Files = files;
        services.Clock = mContext.Clock ? mContext.Clock : SystemClock();
        services.Prompt = &prompt;
        services.Progress = (mCon.ErrIsTerminal() && !Quiet()) ? &progress : nullptr;

        {
            CDbMorvane generator(std::move(services));
            generator.SetEvents(&events);
            if (!generator.Init(Utf8ToText(mOptions.Database), Utf8ToText(tblPath), Utf8ToText(qryPath), true)) {
                mCon.ClearStatus();
                return OpenFailure(*engine);
            }
            generator.Run();
            mCon.ClearStatus();
            if (Interrupted() || generator.LastRunCancelled()) {
                if (!Quiet()) {
                    mCon.Err(kProgram + std::string(check ? "cancelled" : "cancelled; the modules in '" + directory +
                                                                              "' are incomplete"));
                }
                return cliexit::Cancelled;
            }
            if (generator.LastRunError() != 0) {
                ReportWriteFailure(generator.LastRunError(), *files, prompt);
                return cliexit::ModuleNotWritten;
            }
            // The generator closes the database when it goes.
        }
        if (check) return CompareModules(directory, tblPath, qryPath);
        if (!Quiet()) {
            for (const auto& [from, to] : files->Moves()) {
                mCon.Out("Saved " + TextToUtf8(from) + " as " + TextToUtf8(to));
            }
            mCon.Out("Wrote " + tblPath);
            mCon.Out("Wrote " + qryPath);
        }
        return cliexit::Written;
    }

    void ReportWriteFailure(std::int32_t number, const RecordingFileSystem& files, const TerminalPrompt& prompt) {
        const auto& failure = files.LastFailure();
        if (number == errc::PermissionDenied && prompt.Asked() > 0) {
            std::string message = kProgram + prompt.LastMessage() + " Aborted";
            message += mContext.Interactive ? "." : " (no terminal to ask for Retry).";
            mCon.Err(message);
            return;
        }
        if (failure && failure->Record.Number == number) {
            const std::string path = TextToUtf8(failure->Path);
            std::string what;
            if (failure->Operation == u"move") what = "cannot move '" + path + "' to its backup";
            else if (failure->Operation == u"open") what = "cannot create '" + path + "'";
            else if (failure->Operation == u"write") what = "cannot write '" + path + "'";
            else what = "cannot close '" + path + "'";
            std::string message = kProgram + what + ": " + ErrText(failure->Record);
            if (failure->Operation == u"open" || failure->Operation == u"move") {
                if (const std::string hint = DirectoryHint(path); !hint.empty()) message += "; " + hint;
            }
            mCon.Err(message);
            return;
        }
        mCon.Err(kProgram + std::string("the run ended with error ") + std::to_string(number) + " (" +
                 TextToUtf8(StandardDescription(number)) + "); the modules are incomplete, see the trace above");
    }

    int CompareModules(const std::string& directory, const std::string& tblGenerated, const std::string& qryGenerated) {
        int differing = 0;
        const std::pair<const char*, const std::string*> modules[] = {{kTblModule, &tblGenerated},
                                                                      {kQryModule, &qryGenerated}};
        for (const auto& [name, generatedPath] : modules) {
            const std::string existingPath = ModulePath(directory, name);
            std::string generated;
            if (!ReadWholeFile(*generatedPath, generated)) {
                mCon.Err(kProgram + std::string("cannot read the generated ") + name);
                return cliexit::ModuleNotWritten;
            }
            std::string existing;
            const bool present = ReadWholeFile(existingPath, existing);
            const std::string diff = present ? ModuleDiff(existing, generated, existingPath, existingPath + " (generated)")
                                             : ModuleDiff({}, generated, existingPath + " (missing)",
                                                          existingPath + " (generated)");
            if (diff.empty() && present) {
                if (!Quiet()) mCon.Out(existingPath + " is up to date");
                continue;
            }
            ++differing;
            if (!Quiet()) mCon.OutRaw(diff.empty() ? "--- " + existingPath + " (missing)\n" : diff);
        }
        if (differing == 0) return cliexit::Written;
        if (!Quiet()) {
            mCon.Err(kProgram + std::to_string(differing) + " of 2 modules in '" + directory +
                     "' differ from the database");
        }
        return cliexit::Differences;
    }

    const CliOptions& mOptions;
    CliContext& mContext;
    Console& mCon;
};

}  // namespace

std::string ModulePath(const std::string& directory, const std::string& fileName) {
    std::string dir = directory.empty() ? "." : directory;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (dir == "/") return dir + fileName;
    return dir + "/" + fileName;
}

int RunMorvaneGen(const std::vector<std::string>& args, CliContext& context) {
    Console& con = *context.Con;
    const CliParseResult parsed = ParseCliOptions(args);
    if (!parsed.Options) {
        con.Err(kProgram + parsed.Error);
        con.Err("Try 'morvane-gen --help' for more information.");
        return cliexit::Usage;
    }
    const CliOptions& options = *parsed.Options;
    if (options.Mode == CliMode::Help) {
        con.OutRaw(CliUsageText());
        return cliexit::Written;
    }
    if (options.Mode == CliMode::Version) {
        con.Out(CliVersionText());
        return cliexit::Written;
    }
    auto log = std::make_shared<StderrLog>(con, options.Verbosity == CliVerbosity::Verbose);
    ListenerScope listening(log);
    Runner runner(options, context);
    const int status = runner.Run();
    con.Flush();
    return status;
}

}  // namespace morvane
