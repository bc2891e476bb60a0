// morvane-bench: speed and memory of the generator, measured side by side in one run, so that
// the ratios mean something on a shared machine.
//
//   morvane-bench buffer [REPS]
//       cStringBuffer against std::u16string appends: 10 MiB of text from 20-unit pieces and
//       from whole lines.
//   morvane-bench schema [--reps N] HALF.mdb ONE.mdb DOUBLE.mdb
//       On each file, in turns: (1) a bare libmdb walk reading what the generator needs
//       (and, for reference, the same with only the id and name columns of type tables),
//       (2) the schema source alone, (3) the whole generation into a temporary directory,
//       (4) mdb-schema as a process. Medians, the ratios 3/1, 2/1, 3/4, the growth of (3)
//       from the half to the double file, and the peak resident memory of a generation of the
//       double file.
//   morvane-bench generate-once FILE DIR
//       One generation; prints the peak resident memory of this process and of its reader.
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <mdbtools.h>

#include "generator/CDbMorvane.h"
#include "jet/JetSchemaEngine.h"
#include "text/Err.h"
#include "text/cStringBuffer.h"
#include "text/modTool.h"

extern char** environ;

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
                    cold ? "cold" : "warm", c.name, Median(tb) * 1e3, Median(ts) * 1e3, ratio, ratio <= 1.1 ? "met" : "MISSED");
    }
    }
    return ok ? 0 : 1;
}

// ---------------------------------------------------------------------------------------------
// (1) The floor: libmdb alone, reading the catalog with its stored properties, every user
// table's columns with theirs, the records of the type tables and the rows of MSysQueries.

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

void CountProperty(gpointer key, gpointer value, gpointer count) {
    *static_cast<std::size_t*>(count) += std::strlen(static_cast<const char*>(key));
    if (value != nullptr) *static_cast<std::size_t*>(count) += std::strlen(static_cast<const char*>(value));
}

void FindMarker(gpointer, gpointer value, gpointer found) {
    const std::string v = Lower(static_cast<const char*>(value));
    if (v.find("typeid") != std::string::npos || v.find("typename") != std::string::npos) *static_cast<bool*>(found) = true;
}

// The columns whose values the generator reads from a type table's records: the id and name
// columns, by their fixed names or by a marker in one of their properties.
bool IsIdOrNameColumn(MdbColumn* col) {
    const std::string name = Lower(col->name);
    if (name == "lngid" || name == "strtype") return true;
    bool found = false;
    if (col->props != nullptr && col->props->hash != nullptr) g_hash_table_foreach(col->props->hash, FindMarker, &found);
    return found;
}

// Reads every row of the table with the wanted columns bound; the bytes seen.
std::size_t ReadAllRows(MdbTableDef* table, bool allColumns) {
    std::vector<std::vector<char>> buffers(table->num_cols, std::vector<char>(MDB_BIND_SIZE));
    std::vector<int> lengths(table->num_cols);
    for (unsigned int c = 0; c < table->num_cols; ++c) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, c));
        if (allColumns || IsIdOrNameColumn(col)) mdb_bind_column(table, static_cast<int>(c) + 1, buffers[c].data(), &lengths[c]);
    }
    mdb_rewind_table(table);
    std::size_t bytes = 0;
    while (mdb_fetch_row(table)) {
        for (const int len : lengths) bytes += static_cast<std::size_t>(len);
    }
    return bytes;
}

// leanRecords: of a type table's records only the id and name columns (what the enumeration
// shows); otherwise whole records, which is what the generator's marker tests look at (every
// field's properties include its value).
std::size_t FloorWalk(const std::string& path, bool leanRecords) {
    MdbHandle* mdb = mdb_open(path.c_str(), MDB_NOFLAGS);
    if (mdb == nullptr) throw std::runtime_error("libmdb cannot open " + path);
    std::size_t seen = 0;
    GPtrArray* catalog = mdb_read_catalog(mdb, MDB_ANY);
    for (guint i = 0; catalog != nullptr && i < catalog->len; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(catalog, i));
        if (entry->object_type == MDB_QUERY) {
            seen += std::strlen(entry->object_name);
            continue;
        }
        if (entry->object_type != MDB_TABLE) continue;
        const bool msysQueries = std::strcmp(entry->object_name, "MSysQueries") == 0;
        if (!msysQueries && mdb_is_system_table(entry)) continue;
        MdbTableDef* table = mdb_read_table(entry);
        if (table == nullptr) continue;
        mdb_read_columns(table);
        if (table->props != nullptr && table->props->hash != nullptr) g_hash_table_foreach(table->props->hash, CountProperty, &seen);
        for (guint c = 0; c < table->columns->len; ++c) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, c));
            seen += std::strlen(col->name);
            if (col->props != nullptr && col->props->hash != nullptr) g_hash_table_foreach(col->props->hash, CountProperty, &seen);
        }
        if (msysQueries) {
            seen += ReadAllRows(table, true);
        } else if (DescriptionMarksTypeTable(table)) {
            seen += ReadAllRows(table, !leanRecords);
        }
        mdb_free_tabledef(table);
    }
    mdb_close(mdb);
    return seen;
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

std::size_t Generate(const std::string& path, const std::string& dir) {
    MorvaneServices services;
    services.Engine = std::make_shared<JetSchemaEngine>();
    CDbMorvane generator(std::move(services));
    if (!generator.Init(Utf8ToText(path), Utf8ToText(dir + "/modDbTblDefs.bas"), Utf8ToText(dir + "/modDbQryDefs.bas"), false)) {
        throw std::runtime_error("the generator cannot open " + path);
    }
    generator.Run();
    if (generator.LastRunError() != 0) throw std::runtime_error("the generation failed on " + path);
    return std::filesystem::file_size(dir + "/modDbTblDefs.bas") + std::filesystem::file_size(dir + "/modDbQryDefs.bas");
}

std::size_t GenerationRun(const std::string& path) {
    const std::string dir = MakeTempDir();
    const std::size_t bytes = Generate(path, dir);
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

int GenerateOnce(const std::string& path, const std::string& dir) {
    const std::size_t bytes = Generate(path, dir);
    rusage children{};
    ::getrusage(RUSAGE_CHILDREN, &children);
    std::printf("%zu %ld %ld\n", bytes, OwnPeakKiB(), children.ru_maxrss);
    return 0;
}

// ---------------------------------------------------------------------------------------------

struct FileFigures {
    std::string Path;
    double Floor = 0, FloorLean = 0, Source = 0, Generation = 0, MdbSchema = 0;
};

FileFigures MeasureFile(const std::string& path, int reps, bool all) {
    struct Step {
        const char* name;
        std::function<std::size_t(const std::string&)> run;
        std::vector<double> times;
    };
    std::vector<Step> steps;
    if (all) {
        steps.push_back({"floor", [](const std::string& p) { return FloorWalk(p, false); }, {}});
        steps.push_back({"floor-lean", [](const std::string& p) { return FloorWalk(p, true); }, {}});
        steps.push_back({"source", SourceWalk, {}});
    }
    steps.push_back({"generation", GenerationRun, {}});
    if (all) steps.push_back({"mdb-schema", MdbSchemaRun, {}});
    // Read the file once so that every step meets it in the page cache, then the steps in turns.
    {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (f == nullptr) throw std::runtime_error("cannot read " + path);
        std::vector<char> chunk(1 << 20);
        while (std::fread(chunk.data(), 1, chunk.size(), f) > 0) {
        }
        std::fclose(f);
    }
    for (int i = 0; i < reps; ++i) {
        for (auto& s : steps) {
            const auto t0 = Clock::now();
            gSink = gSink + s.run(path);
            s.times.push_back(Seconds(t0));
        }
    }
    FileFigures f;
    f.Path = path;
    for (auto& s : steps) {
        const double m = Median(s.times);
        std::printf("    %-11s median %9.3f s  (", s.name, m);
        for (std::size_t i = 0; i < s.times.size(); ++i) std::printf("%s%.3f", i ? " " : "", s.times[i]);
        std::printf(")\n");
        std::fflush(stdout);
        if (std::strcmp(s.name, "floor") == 0) f.Floor = m;
        if (std::strcmp(s.name, "floor-lean") == 0) f.FloorLean = m;
        if (std::strcmp(s.name, "source") == 0) f.Source = m;
        if (std::strcmp(s.name, "generation") == 0) f.Generation = m;
        if (std::strcmp(s.name, "mdb-schema") == 0) f.MdbSchema = m;
    }
    return f;
}

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

int BenchSchema(int reps, const std::string& half, const std::string& one, const std::string& twice) {
    bool ok = true;
    std::printf("1x database %s, %d turns each\n", one.c_str(), reps);
    std::fflush(stdout);
    const auto f1 = MeasureFile(one, reps, true);
    const double r31 = f1.Generation / f1.Floor, r21 = f1.Source / f1.Floor, r34 = f1.Generation / f1.MdbSchema;
    std::printf("  ratio 3/1 generation/floor      %8.2f  (target <= 1.25: %s)\n", r31, Verdict(r31 <= 1.25));
    std::printf("  ratio 2/1 source/floor          %8.2f\n", r21);
    std::printf("  ratio 3/4 generation/mdb-schema %8.2f  (target < 1: %s)\n", r34, Verdict(r34 < 1));
    std::printf("  for reference: floor/mdb-schema %8.2f, generation/floor-lean %.2f (id and name columns only)\n",
                f1.Floor / f1.MdbSchema, f1.Generation / f1.FloorLean);
    ok = ok && r31 <= 1.25 && r34 < 1;

    std::printf("growth of the generation, 1/2x %s to 2x %s\n", half.c_str(), twice.c_str());
    std::printf("  1/2x:\n");
    const auto fh = MeasureFile(half, reps, false);
    std::printf("  2x:\n");
    const auto f2 = MeasureFile(twice, reps, false);
    const double growth = f2.Generation / fh.Generation;
    std::printf("  growth 2x/(1/2x)                %8.2f  (target <= 4.4: %s)\n", growth, Verdict(growth <= 4.4));
    ok = ok && growth <= 4.4;

    const std::string dir = MakeTempDir();
    const auto child = RunChild({SelfPath(), "generate-once", twice, dir}, true);
    std::filesystem::remove_all(dir);
    std::size_t bytes = 0;
    long selfKiB = 0, readerKiB = 0;
    if (child.Status != 0 || std::sscanf(child.Out.c_str(), "%zu %ld %ld", &bytes, &selfKiB, &readerKiB) != 3) {
        std::printf("peak memory: the generation failed (status %d)\n", child.Status);
        return 1;
    }
    const double mb = 1024.0 * 1024.0;
    const double selfMb = static_cast<double>(selfKiB) * 1024.0 / mb, readerMb = static_cast<double>(readerKiB) * 1024.0 / mb;
    std::printf("peak resident memory of a generation of the 2x database (%.1f MB of modules)\n", static_cast<double>(bytes) / mb);
    std::printf("  generator process %7.1f MB, reader process %7.1f MB, together at most %7.1f MB  (target < 150: %s)\n",
                selfMb, readerMb, selfMb + readerMb, Verdict(selfMb + readerMb < 150));
    ok = ok && selfMb + readerMb < 150;
    return ok ? 0 : 1;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: morvane-bench buffer [REPS]\n"
                 "       morvane-bench schema [--reps N] HALF.mdb ONE.mdb DOUBLE.mdb\n"
                 "       morvane-bench generate-once FILE DIR\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        if (args.empty()) return Usage();
        if (args[0] == "buffer") return BenchBuffer(args.size() > 1 ? std::atoi(args[1].c_str()) : 15);
        if (args[0] == "generate-once" && args.size() == 3) return GenerateOnce(args[1], args[2]);
        if (args[0] == "schema") {
            int reps = 3;
            std::vector<std::string> files;
            for (std::size_t i = 1; i < args.size(); ++i) {
                if (args[i] == "--reps" && i + 1 < args.size()) {
                    reps = std::max(1, std::atoi(args[++i].c_str()));
                } else {
                    files.push_back(args[i]);
                }
            }
            if (files.size() != 3) return Usage();
            return BenchSchema(reps, files[0], files[1], files[2]);
        }
        return Usage();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "morvane-bench: %s\n", e.what());
        return 1;
    }
}
