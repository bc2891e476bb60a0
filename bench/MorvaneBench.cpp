// morvane-bench: speed and memory of the generator, measured side by side in one run, so that
// the ratios mean something on a shared machine.
//
//   morvane-bench [--reader=PROGRAM] buffer [REPS]
//       cStringBuffer against std::u16string appends: 10 MiB of text from 20-unit pieces and
//       from whole lines.
//   morvane-bench [--reader=PROGRAM] [--backend=NAME] schema [--reps N] HALF.mdb ONE.mdb DOUBLE.mdb
//       On the 1x file, in turns: (1) the limit, the least work that gives the same modules: a
//       bare libmdb walk reading what identical modules need, writing as many bytes as the
//       generation writes (and, for reference, a walk of the type tables' id and name columns
//       only, writing nothing), (2) the schema source alone, (3) the whole generation into a
//       temporary directory, once with each reader backend, (4) mdb-schema as a process.
//       Medians and their ratios, the wall time of (3) on the half and the double file, and the
//       peak resident memory of a generation of the double file, for each backend.
//   morvane-bench [--reader=PROGRAM] [--backend=NAME] fixtures [--reps N] FILE...
//       morvane-gen (own) and the tests' morvane-gen-reference --reader=libmdb against
//       mdb-schema, all as processes, on each file; the median of the per-file ratios for each.
//   morvane-bench generate-once FILE DIR [BACKEND]
//       One generation; prints the peak resident memory of this process and of its reader.
//   morvane-bench allocs FILE...
//       One generation of each file with our own decoder, its heap allocations counted (every
//       operator new of this program is counted): the allocations per constant written.
//
// --reader=PROGRAM: the reader program every generation uses (in this process and in the
// processes it starts); the default is the one the generator finds itself.
// --backend=own|libmdb|both: the reader backends the generations are timed with, side by side
// in the same turns; default both.
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include <mdbtools.h>

#include "generator/CDbMorvane.h"
#include "jet/reference/JetReaderClient.h"
#include "jet/engine/JetSchemaEngine.h"
#include "text/Err.h"
#include "text/cStringBuffer.h"
#include "text/modTool.h"

extern char** environ;

// Every allocation of this program through operator new, for the "allocs" step (the few
// allocations of the C libraries underneath go through malloc and are not counted).
namespace {
std::atomic<std::uint64_t> gNewCount{0};
}  // namespace

void* operator new(std::size_t size) {
    gNewCount.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

using namespace morvane;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const auto n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Keeps the optimiser from dropping work whose result nobody reads.
volatile std::size_t gSink = 0;

// ---------------------------------------------------------------------------------------------
// String buffer

constexpr std::size_t kBufferUnits = 10u * 1024 * 1024 / sizeof(char16_t);

double TimeAppends(const std::function<std::size_t()>& body) {
    const auto t0 = Clock::now();
    gSink = gSink + body();
    return Seconds(t0);
}

// How the allocator treats a large block decides most of this benchmark: with glibc's default
// (a threshold that moves with what was freed before) the figures depend on the order of the
// turns. So both are measured with the threshold fixed: cold, every large block fresh pages from
// the kernel (as a generation meets them, building a big text once); warm, large blocks come
// from the heap and reuse pages touched before.
void SetAllocator(bool cold) {
    if (cold) {
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
        mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    } else {
        mallopt(M_MMAP_THRESHOLD, 512 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    }
}

int BenchBuffer(int reps) {
    const Text piece = u"Public Const TDEF_Ab";  // 20 units
    const Text line = u"Public Const TDEF_Customer_lngCustomerId                    As String = \"lngCustomerId\"";
    const Text lineEnd = u"\r\n";
    struct Case {
        const char* name;
        std::function<std::size_t()> buffer;
        std::function<std::size_t()> string;
    };
    const Case cases[] = {
        {"20-unit pieces",
         [&] {
             cStringBuffer b;
             while (static_cast<std::size_t>(b.Length()) < kBufferUnits) b.Append(piece);
             return static_cast<std::size_t>(b.Result().size());
         },
         [&] {
             Text s;
             while (s.size() < kBufferUnits) s += piece;
             return Text(s).size();
         }},
        {"single lines",
         [&] {
             cStringBuffer b;
             while (static_cast<std::size_t>(b.Length()) < kBufferUnits) b.AppendLine(line);
             return static_cast<std::size_t>(b.Result().size());
         },
         [&] {
             Text s;
             while (s.size() < kBufferUnits) {
                 s += line;
                 s += lineEnd;
             }
             return Text(s).size();
         }},
    };
    std::printf("cStringBuffer against std::u16string, %zu units (10 MiB), median of %d turns\n", kBufferUnits, reps);
    bool ok = true;
    for (const bool cold : {true, false}) {
        SetAllocator(cold);
        for (const auto& c : cases) {
            std::vector<double> tb, ts;
            for (int i = 0; i < reps; ++i) {
                // Alternate which goes first, so that neither always meets a warm allocator.
                if (i % 2 == 0) {
                    tb.push_back(TimeAppends(c.buffer));
                    ts.push_back(TimeAppends(c.string));
                } else {
                    ts.push_back(TimeAppends(c.string));
                    tb.push_back(TimeAppends(c.buffer));
                }
            }
            const double ratio = Median(tb) / Median(ts);
            ok = ok && ratio <= 1.1;
            std::printf("  %-5s %-16s cStringBuffer %8.2f ms   u16string %8.2f ms   ratio %.3f  (target <= 1.1: %s)\n",
                        cold ? "cold" : "warm", c.name, Median(tb) * 1e3, Median(ts) * 1e3, ratio,
                        ratio <= 1.1 ? "met" : "MISSED");
        }
    }
    return ok ? 0 : 1;
}

// ---------------------------------------------------------------------------------------------
// (1) The limit: libmdb alone, reading exactly what identical modules need — the catalog with
// its stored properties, every user table's columns with theirs, the rows of MSysQueries, and
// of each type table's records the id and name columns and the text, memo and binary values
// (only those can hold a marker; numbers, dates and booleans are never decoded) — and writing
// as many bytes as the generation writes.

std::string Lower(const char* text) {
    std::string lower(text != nullptr ? text : "");
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool DescriptionMarksTypeTable(MdbTableDef* table) {
    if (table->props == nullptr || table->props->hash == nullptr) return false;
    const auto* value = static_cast<const char*>(g_hash_table_lookup(table->props->hash, "Description"));
    return value != nullptr && Lower(value).find("typetable") != std::string::npos;
}

// Bytes of text the last limit walk made from what it read, before padding.
std::size_t gLimitTextBytes = 0;

// The output of the limit: what was read, in lines, written to a file in large blocks.
class LimitOutput {
public:
    LimitOutput(const std::string& path, std::size_t target) : mFile(std::fopen(path.c_str(), "wb")), mTarget(target) {
        if (mFile == nullptr) throw std::runtime_error("cannot write " + path);
        mPending.reserve(kBlock + 4096);
    }
    LimitOutput(const LimitOutput&) = delete;
    LimitOutput& operator=(const LimitOutput&) = delete;
    ~LimitOutput() {
        if (mFile != nullptr) std::fclose(mFile);
    }
    void Add(const char* text) {
        if (text != nullptr) mPending += text;
    }
    void Add(const char* text, std::size_t length) { mPending.append(text, length); }
    void EndLine() {
        mPending += "\r\n";
        if (mPending.size() >= kBlock) Flush();
    }
    // Pads (or cuts) what was written to exactly `bytes`, then closes the file.
    std::size_t Finish(std::size_t bytes) {
        if (bytes != 0) gLimitTextBytes = mMade + mPending.size();
        mTarget = bytes;
        if (mWritten + mPending.size() < bytes) mPending.append(bytes - mWritten - mPending.size(), ' ');
        Flush();
        std::fclose(mFile);
        mFile = nullptr;
        return mWritten;
    }

private:
    static constexpr std::size_t kBlock = 64 * 1024;
    // Writes what is pending, never more than the target in all.
    void Flush() {
        mMade += mPending.size();
        const std::size_t n = std::min(mPending.size(), mTarget > mWritten ? mTarget - mWritten : 0);
        if (n > 0 && std::fwrite(mPending.data(), 1, n, mFile) != n)
            throw std::runtime_error("the limit's output cannot be written");
        mWritten += n;
        mPending.clear();
    }
    std::FILE* mFile;
    std::size_t mTarget;
    std::size_t mMade = 0;
    std::string mPending;
    std::size_t mWritten = 0;
};

void AddProperty(gpointer key, gpointer value, gpointer out) {
    auto* o = static_cast<LimitOutput*>(out);
    o->Add(static_cast<const char*>(key));
    o->Add(" = ");
    o->Add(static_cast<const char*>(value));
    o->EndLine();
}

bool HasTypeMarker(MdbColumn* col) {
    if (col->props == nullptr || col->props->hash == nullptr) return false;
    bool found = false;
    g_hash_table_foreach(
        col->props->hash,
        [](gpointer, gpointer value, gpointer f) {
            const std::string v = Lower(static_cast<const char*>(value));
            if (v.find("typeid") != std::string::npos || v.find("typename") != std::string::npos)
                *static_cast<bool*>(f) = true;
        },
        &found);
    return found;
}

// The columns of a type table whose values identical modules need: the id and name columns (by
// their fixed names or a marker) and every text, memo and binary column.
bool IdOrNameColumn(MdbColumn* col);
bool NeededInTypeTable(MdbColumn* col) {
    return col->col_type == MDB_TEXT || col->col_type == MDB_MEMO || col->col_type == MDB_BINARY || IdOrNameColumn(col);
}

// Reads every row with the chosen columns bound; the values of the columns `shown` picks become
// one line per row when out is given (the others are decoded and looked at, not written).
void ReadRows(MdbTableDef* table, const std::function<bool(MdbColumn*)>& wanted,
              const std::function<bool(MdbColumn*)>& shown, LimitOutput* out) {
    std::vector<std::vector<char>> buffers(table->num_cols);
    std::vector<int> lengths(table->num_cols);
    std::vector<unsigned int> bound;
    std::vector<bool> written(table->num_cols);
    for (unsigned int c = 0; c < table->num_cols; ++c) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, c));
        if (!wanted(col)) continue;
        buffers[c].resize(MDB_BIND_SIZE);
        mdb_bind_column(table, static_cast<int>(c) + 1, buffers[c].data(), &lengths[c]);
        bound.push_back(c);
        written[c] = out != nullptr && shown(col);
    }
    mdb_rewind_table(table);
    std::size_t bytes = 0;
    while (mdb_fetch_row(table)) {
        for (const unsigned int c : bound) {
            // What a marker test does with a text: look for the marker in it.
            bytes += static_cast<std::size_t>(lengths[c]) +
                     (std::memchr(buffers[c].data(), 'T', static_cast<std::size_t>(lengths[c])) != nullptr);
            if (written[c]) {
                out->Add(buffers[c].data(), static_cast<std::size_t>(lengths[c]));
                out->Add(" ");
            }
        }
        if (out != nullptr) out->EndLine();
    }
    gSink = gSink + bytes;
}

bool IdOrNameColumn(MdbColumn* col) {
    const std::string name = Lower(col->name);
    return name == "lngid" || name == "strtype" || HasTypeMarker(col);
}

// leanRecords: the reference walk, only the id and name columns of type tables, no output.
std::size_t LimitWalk(const std::string& path, std::size_t bytes, bool leanRecords) {
    MdbHandle* mdb = mdb_open(path.c_str(), MDB_NOFLAGS);
    if (mdb == nullptr) throw std::runtime_error("libmdb cannot open " + path);
    const std::string outPath =
        (std::filesystem::temp_directory_path() / ("morvane-bench-limit-" + std::to_string(::getpid()))).string();
    std::size_t written = 0;
    {
        LimitOutput out(outPath, bytes);
        LimitOutput* lines = leanRecords ? nullptr : &out;
        GPtrArray* catalog = mdb_read_catalog(mdb, MDB_ANY);
        for (guint i = 0; catalog != nullptr && i < catalog->len; ++i) {
            auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(catalog, i));
            if (entry->object_type == MDB_QUERY) {
                if (lines != nullptr) {
                    lines->Add(entry->object_name);
                    lines->EndLine();
                }
                continue;
            }
            if (entry->object_type != MDB_TABLE) continue;
            const bool msysQueries = std::strcmp(entry->object_name, "MSysQueries") == 0;
            if (!msysQueries && mdb_is_system_table(entry)) continue;
            MdbTableDef* table = mdb_read_table(entry);
            if (table == nullptr) continue;
            mdb_read_columns(table);
            if (lines != nullptr) {
                lines->Add(entry->object_name);
                lines->EndLine();
                if (table->props != nullptr && table->props->hash != nullptr)
                    g_hash_table_foreach(table->props->hash, AddProperty, lines);
                for (guint c = 0; c < table->columns->len; ++c) {
                    auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, c));
                    lines->Add(col->name);
                    lines->EndLine();
                    if (col->props != nullptr && col->props->hash != nullptr)
                        g_hash_table_foreach(col->props->hash, AddProperty, lines);
                }
            }
            if (msysQueries) {
                ReadRows(
                    table, [](MdbColumn*) { return true; }, [](MdbColumn*) { return true; }, lines);
            } else if (DescriptionMarksTypeTable(table)) {
                ReadRows(table, leanRecords ? IdOrNameColumn : NeededInTypeTable, IdOrNameColumn, lines);
            }
            mdb_free_tabledef(table);
        }
        written = out.Finish(leanRecords ? 0 : bytes);
    }
    mdb_close(mdb);
    std::filesystem::remove(outPath);
    return written;
}

// ---------------------------------------------------------------------------------------------
// (2) The schema source alone: everything the generator reads through it.

Text TextOf(const Variant& value) { return value.IsNull() ? Text() : value.ToText(); }

std::size_t ReadProperties(const PropertyList& properties) {
    std::size_t seen = 0;
    for (const auto& p : properties) {
        seen += p->Name().size();
        try {
            seen += TextOf(p->Value()).size();
        } catch (const VbError&) {
        }
    }
    return seen;
}

bool MarksTypeTable(ITableDef& table) {
    for (const auto& p : table.Properties()) {
        if (LCase(p->Name()) != u"description") continue;
        try {
            return Contains(LCase(TextOf(p->Value())), u"typetable");
        } catch (const VbError&) {
            return false;
        }
    }
    return false;
}

std::size_t SourceWalk(const std::string& path) {
    JetSchemaEngine engine;
    auto db = engine.OpenDatabase(Utf8ToText(path));
    std::size_t seen = 0;
    for (const auto& table : db->TableDefs()) {
        seen += table->Name().size();
        seen += ReadProperties(table->Properties());
        for (const auto& field : table->Fields()) {
            seen += field->Name().size();
            seen += ReadProperties(field->Properties());
        }
        if (!MarksTypeTable(*table)) continue;
        auto records = table->OpenRecordset(kDbOpenTable, kDbConsistent);
        while (!records->IsEOF()) {
            for (const auto& field : records->Fields()) {
                seen += field->Name().size();
                seen += TextOf(field->Value()).size();
                seen += ReadProperties(field->Properties());
            }
            records->MoveNext();
        }
    }
    for (const auto& query : db->QueryDefs()) {
        seen += query->Name().size();
        seen += static_cast<std::size_t>(query->Type());
        for (const auto& field : query->Fields()) seen += field->Name().size();
        for (const auto& parameter : query->Parameters()) seen += parameter->Name().size();
    }
    db->Close();
    return seen;
}

// ---------------------------------------------------------------------------------------------
// (3) The whole generation of both modules into a fresh directory.

std::string MakeTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "morvane-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// The readers the generations are timed with, side by side: "own" (our own decoder in the
// program's process, as the programs read), "libmdb" (the tests' reference reader program with
// that backend).
std::vector<std::string> gBackends = {"own", "libmdb"};

std::string BackendLabel(const std::string& backend) { return backend.empty() ? "default" : backend; }

std::size_t Generate(const std::string& path, const std::string& dir, const std::string& backend) {
    MorvaneServices services;
    JetEngineOptions options;
    if (backend == "libmdb") {
        JetReaderOptions reader;
        reader.Backend = backend;
        options.Reading = ReaderClients(reader);
    }
    services.Engine = std::make_shared<JetSchemaEngine>(options);
    CDbMorvane generator(std::move(services));
    if (!generator.Init(Utf8ToText(path), Utf8ToText(dir + "/modDbTblDefs.bas"), Utf8ToText(dir + "/modDbQryDefs.bas"),
                        false)) {
        throw std::runtime_error("the generator cannot open " + path);
    }
    generator.Run();
    if (generator.LastRunError() != 0) throw std::runtime_error("the generation failed on " + path);
    return std::filesystem::file_size(dir + "/modDbTblDefs.bas") +
           std::filesystem::file_size(dir + "/modDbQryDefs.bas");
}

std::size_t GenerationRun(const std::string& path, const std::string& backend) {
    const std::string dir = MakeTempDir();
    const std::size_t bytes = Generate(path, dir, backend);
    std::filesystem::remove_all(dir);
    return bytes;
}

// ---------------------------------------------------------------------------------------------
// (4) and the peak memory: other processes.

struct ChildResult {
    int Status = -1;
    long MaxRssKiB = 0;  // of the child and the descendants it waited for
    std::string Out;
};

ChildResult RunChild(const std::vector<std::string>& argv, bool captureOut) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    char outPath[] = "/tmp/morvane-bench-out-XXXXXX";
    const int outFd = ::mkstemp(outPath);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (captureOut) {
        posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    ChildResult result;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        ::wait4(pid, &status, 0, &usage);
        result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        result.MaxRssKiB = usage.ru_maxrss;
    }
    posix_spawn_file_actions_destroy(&actions);
    if (captureOut) {
        ::lseek(outFd, 0, SEEK_SET);
        char buf[4096];
        ssize_t n;
        while ((n = ::read(outFd, buf, sizeof buf)) > 0) result.Out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(outFd);
    ::unlink(outPath);
    return result;
}

std::size_t MdbSchemaRun(const std::string& path) {
    const auto r = RunChild({"mdb-schema", path}, false);
    if (r.Status != 0) throw std::runtime_error("mdb-schema failed on " + path);
    return 1;
}

std::string SelfPath() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

// The peak resident size of this process's own memory. getrusage's ru_maxrss would also carry
// the high-water mark of the process that spawned this one (the exec keeps it).
long OwnPeakKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

int GenerateOnce(const std::string& path, const std::string& dir, const std::string& backend) {
    const std::size_t bytes = Generate(path, dir, backend);
    rusage children{};
    ::getrusage(RUSAGE_CHILDREN, &children);
    std::printf("%zu %ld %ld\n", bytes, OwnPeakKiB(), children.ru_maxrss);
    return 0;
}

// Heap allocations of one generation per constant it writes ("Public Const" lines: the objects'
// own, their fields' and their parameters'), and per module line.
int CountAllocations(const std::vector<std::string>& files) {
    std::printf("heap allocations (operator new) of one generation with our own decoder\n");
    for (const auto& path : files) {
        // One generation first, so that what is made once per process is not counted.
        GenerationRun(path, "own");
        const std::string dir = MakeTempDir();
        const std::uint64_t before = gNewCount.load();
        Generate(path, dir, "own");
        const std::uint64_t count = gNewCount.load() - before;
        std::uint64_t constants = 0, lines = 0;
        for (const char* module : {"/modDbTblDefs.bas", "/modDbQryDefs.bas"}) {
            std::ifstream in(dir + module, std::ios::binary);
            std::string line;
            while (std::getline(in, line)) {
                ++lines;
                if (line.rfind("Public Const ", 0) == 0) ++constants;
            }
        }
        std::filesystem::remove_all(dir);
        std::printf("  %-24s %12llu allocations, %9llu constants, %9llu lines: %.2f per constant, %.2f per line\n",
                    std::filesystem::path(path).filename().c_str(), static_cast<unsigned long long>(count),
                    static_cast<unsigned long long>(constants), static_cast<unsigned long long>(lines),
                    constants ? static_cast<double>(count) / static_cast<double>(constants) : 0.0,
                    lines ? static_cast<double>(count) / static_cast<double>(lines) : 0.0);
        std::fflush(stdout);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------

struct FileFigures {
    std::string Path;
    std::size_t ModuleBytes = 0;
    double Limit = 0, LimitLean = 0, Source = 0, MdbSchema = 0;
    std::vector<double> Generation;  // one per backend of gBackends
};

void WarmPageCache(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) throw std::runtime_error("cannot read " + path);
    std::vector<char> chunk(1 << 20);
    while (std::fread(chunk.data(), 1, chunk.size(), f) > 0) {
    }
    std::fclose(f);
}

FileFigures MeasureFile(const std::string& path, int reps, bool all) {
    FileFigures f;
    f.Path = path;
    // The file in the page cache for every step, and the module size the limit must write:
    // one generation before the turns.
    WarmPageCache(path);
    f.ModuleBytes = GenerationRun(path, gBackends.front());
    struct Step {
        std::string name;
        std::function<std::size_t(const std::string&)> run;
        double* median;
        std::vector<double> times;
    };
    std::vector<Step> steps;
    f.Generation.assign(gBackends.size(), 0.0);
    if (all) {
        const std::size_t bytes = f.ModuleBytes;
        steps.push_back({"limit", [bytes](const std::string& p) { return LimitWalk(p, bytes, false); }, &f.Limit, {}});
        steps.push_back({"limit-lean", [](const std::string& p) { return LimitWalk(p, 0, true); }, &f.LimitLean, {}});
        steps.push_back({"source", SourceWalk, &f.Source, {}});
    }
    for (std::size_t b = 0; b < gBackends.size(); ++b) {
        const std::string backend = gBackends[b];
        steps.push_back({"gen-" + BackendLabel(backend),
                         [backend](const std::string& p) { return GenerationRun(p, backend); },
                         &f.Generation[b],
                         {}});
    }
    if (all) steps.push_back({"mdb-schema", MdbSchemaRun, &f.MdbSchema, {}});
    for (int i = 0; i < reps; ++i) {
        for (auto& s : steps) {
            const auto t0 = Clock::now();
            gSink = gSink + s.run(path);
            s.times.push_back(Seconds(t0));
        }
    }
    for (auto& s : steps) {
        const double m = Median(s.times);
        std::printf("    %-11s median %9.3f s  (", s.name.c_str(), m);
        for (std::size_t i = 0; i < s.times.size(); ++i) std::printf("%s%.3f", i ? " " : "", s.times[i]);
        std::printf(")\n");
        std::fflush(stdout);
        *s.median = m;
    }
    return f;
}

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

int BenchSchema(int reps, const std::string& half, const std::string& one, const std::string& twice) {
    bool ok = true;
    const double mb = 1024.0 * 1024.0;
    std::printf("1x database %s, %d turns each; the generation with the reader's backend", one.c_str(), reps);
    for (const auto& backend : gBackends) std::printf(" %s", BackendLabel(backend).c_str());
    std::printf(" (gen-NAME)\n");
    std::fflush(stdout);
    const auto f1 = MeasureFile(one, reps, true);
    std::printf(
        "  the limit writes %zu bytes (%.1f MB), as many as the generation (its lines of the values read: %.1f MB, cut "
        "or padded to that)\n",
        f1.ModuleBytes, static_cast<double>(f1.ModuleBytes) / mb, static_cast<double>(gLimitTextBytes) / mb);
    for (std::size_t b = 0; b < gBackends.size(); ++b) {
        const double rLimit = f1.Generation[b] / f1.Limit;
        std::printf("  ratio generation/limit, %-7s %8.2f  (target <= 1.5: %s)\n", BackendLabel(gBackends[b]).c_str(),
                    rLimit, Verdict(rLimit <= 1.5));
        ok = ok && rLimit <= 1.5;
    }
    std::printf("  for reference: source/limit %.2f, limit/mdb-schema %.2f", f1.Source / f1.Limit,
                f1.Limit / f1.MdbSchema);
    for (std::size_t b = 0; b < gBackends.size(); ++b) {
        std::printf(", generation/mdb-schema %s %.2f", BackendLabel(gBackends[b]).c_str(),
                    f1.Generation[b] / f1.MdbSchema);
    }
    std::printf(
        "\n  footnote: limit-lean (type tables' id and name columns only, nothing written): limit/limit-lean %.2f",
        f1.Limit / f1.LimitLean);
    for (std::size_t b = 0; b < gBackends.size(); ++b) {
        std::printf(", generation/limit-lean %s %.2f", BackendLabel(gBackends[b]).c_str(),
                    f1.Generation[b] / f1.LimitLean);
    }
    std::printf("\n");

    std::printf(
        "wall time of the generation, 1/2x %s and 2x %s (for reference: the growth target is counted in "
        "instructions)\n",
        half.c_str(), twice.c_str());
    std::printf("  1/2x:\n");
    const auto fh = MeasureFile(half, reps, false);
    std::printf("  2x:\n");
    const auto f2 = MeasureFile(twice, reps, false);
    for (std::size_t b = 0; b < gBackends.size(); ++b) {
        std::printf("  wall-time growth 2x/(1/2x), %-7s %6.2f\n", BackendLabel(gBackends[b]).c_str(),
                    f2.Generation[b] / fh.Generation[b]);
    }

    std::printf("peak resident memory of a generation of the 2x database\n");
    for (const auto& backend : gBackends) {
        const std::string dir = MakeTempDir();
        const auto child = RunChild({SelfPath(), "generate-once", twice, dir, backend}, true);
        std::filesystem::remove_all(dir);
        std::size_t bytes = 0;
        long selfKiB = 0, readerKiB = 0;
        if (child.Status != 0 || std::sscanf(child.Out.c_str(), "%zu %ld %ld", &bytes, &selfKiB, &readerKiB) != 3) {
            std::printf("  %-7s the generation failed (status %d)\n", BackendLabel(backend).c_str(), child.Status);
            ok = false;
            continue;
        }
        const double selfMb = static_cast<double>(selfKiB) * 1024.0 / mb,
                     readerMb = static_cast<double>(readerKiB) * 1024.0 / mb;
        std::printf(
            "  %-7s generator process %7.1f MB, reader process %7.1f MB, together at most %7.1f MB  (%.1f MB of "
            "modules; target <= 70: %s)\n",
            BackendLabel(backend).c_str(), selfMb, readerMb, selfMb + readerMb, static_cast<double>(bytes) / mb,
            Verdict(selfMb + readerMb <= 70));
        ok = ok && selfMb + readerMb <= 70;
    }
    return ok ? 0 : 1;
}

// morvane-gen against mdb-schema on real files, each as a process. A file that either program
// cannot read is named and left out of the median.
int BenchFixtures(int reps, const std::vector<std::string>& files) {
    std::printf(
        "morvane-gen against mdb-schema on %zu files, median of %d turns each, morvane-gen with the reader's backend",
        files.size(), reps);
    for (const auto& backend : gBackends) std::printf(" %s", BackendLabel(backend).c_str());
    std::printf("\n");
    // "own" is morvane-gen itself, as it is installed; "libmdb" the tests' front end, which also
    // loads libmdb and its libraries at every start.
    const std::filesystem::path bin = std::filesystem::path(SelfPath()).parent_path();
    const std::string gen = (bin / "morvane-gen").string();
    const std::string reference = (bin / "morvane-gen-reference").string();
    const std::size_t nb = gBackends.size();
    std::vector<std::vector<double>> ratios(nb);
    for (const auto& file : files) {
        std::vector<std::vector<double>> tg(nb);
        std::vector<double> ts;
        bool readable = true;
        for (int i = 0; i < reps && readable; ++i) {
            // The programs in turns, so that a change of the machine's load falls on all of them.
            std::vector<int> genStatus(nb, 0);
            for (std::size_t b = 0; b < nb; ++b) {
                const std::string dir = MakeTempDir();
                std::vector<std::string> argv{gBackends[b] == "own" ? gen : reference};
                if (gBackends[b] != "own") argv.push_back("--reader=" + gBackends[b]);
                argv.push_back("-q");
                argv.push_back(file);
                argv.push_back(dir);
                const auto t0 = Clock::now();
                genStatus[b] = RunChild(argv, false).Status;
                tg[b].push_back(Seconds(t0));
                std::filesystem::remove_all(dir);
            }
            const auto t0 = Clock::now();
            const int schemaStatus = RunChild({"mdb-schema", file}, false).Status;
            ts.push_back(Seconds(t0));
            readable =
                schemaStatus == 0 && std::all_of(genStatus.begin(), genStatus.end(), [](int s) { return s == 0; });
            if (!readable) {
                std::printf("  %-32s left out: morvane-gen status", std::filesystem::path(file).filename().c_str());
                for (std::size_t b = 0; b < nb; ++b)
                    std::printf(" %d (%s)", genStatus[b], BackendLabel(gBackends[b]).c_str());
                std::printf(", mdb-schema status %d\n", schemaStatus);
            }
        }
        if (!readable) continue;
        std::printf("  %-32s mdb-schema %6.2f ms", std::filesystem::path(file).filename().c_str(), Median(ts) * 1e3);
        for (std::size_t b = 0; b < nb; ++b) {
            const double ratio = Median(tg[b]) / Median(ts);
            ratios[b].push_back(ratio);
            std::printf("  %s %6.2f ms ratio %5.2f", BackendLabel(gBackends[b]).c_str(), Median(tg[b]) * 1e3, ratio);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    if (ratios.front().empty()) {
        std::printf("  no file was readable by all\n");
        return 1;
    }
    bool ok = true;
    for (std::size_t b = 0; b < nb; ++b) {
        const auto& r = ratios[b];
        const double m = Median(r);
        std::printf(
            "  median ratio morvane-gen/mdb-schema, %-7s over %zu files %5.2f  (range %.2f-%.2f; target <= 1.0: %s)\n",
            BackendLabel(gBackends[b]).c_str(), r.size(), m, *std::min_element(r.begin(), r.end()),
            *std::max_element(r.begin(), r.end()), Verdict(m <= 1.0));
        ok = ok && m <= 1.0;
    }
    return ok ? 0 : 1;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: morvane-bench [--reader=PROGRAM] buffer [REPS]\n"
                 "       morvane-bench [--reader=PROGRAM] [--backend=own|libmdb|both] schema [--reps N] HALF.mdb "
                 "ONE.mdb DOUBLE.mdb\n"
                 "       morvane-bench [--reader=PROGRAM] [--backend=own|libmdb|both] fixtures [--reps N] FILE...\n"
                 "       morvane-bench generate-once FILE DIR [BACKEND]\n"
                 "       morvane-bench allocs FILE...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        std::vector<std::string> args(argv + 1, argv + argc);
        // The reader program for every generation, here and in the processes started from here.
        // The reader's backends the generations are timed with: both by default.
        while (!args.empty() && (args[0].rfind("--reader=", 0) == 0 || args[0].rfind("--backend=", 0) == 0)) {
            if (args[0].rfind("--reader=", 0) == 0) {
                const std::string reader = std::filesystem::absolute(args[0].substr(9)).string();
                if (::setenv("MORVANE_JET_READER", reader.c_str(), 1) != 0) throw std::runtime_error("setenv failed");
            } else {
                const std::string backend = args[0].substr(10);
                if (backend == "both") {
                    gBackends = {"own", "libmdb"};
                } else if (backend == "own" || backend == "libmdb") {
                    gBackends = {backend};
                } else {
                    return Usage();
                }
            }
            args.erase(args.begin());
        }
        if (args.empty()) return Usage();
        if (args[0] == "buffer") return BenchBuffer(args.size() > 1 ? std::atoi(args[1].c_str()) : 15);
        if (args[0] == "generate-once" && (args.size() == 3 || args.size() == 4)) {
            return GenerateOnce(args[1], args[2], args.size() == 4 ? args[3] : std::string());
        }
        if (args[0] == "allocs" && args.size() > 1) return CountAllocations({args.begin() + 1, args.end()});
        if (args[0] == "schema" || args[0] == "fixtures") {
            int reps = 3;
            std::vector<std::string> files;
            for (std::size_t i = 1; i < args.size(); ++i) {
                if (args[i] == "--reps" && i + 1 < args.size()) {
                    reps = std::max(1, std::atoi(args[++i].c_str()));
                } else {
                    files.push_back(args[i]);
                }
            }
            if (args[0] == "fixtures") return files.empty() ? Usage() : BenchFixtures(reps, files);
            if (files.size() != 3) return Usage();
            return BenchSchema(reps, files[0], files[1], files[2]);
        }
        return Usage();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "morvane-bench: %s\n", e.what());
        return 1;
    }
}
