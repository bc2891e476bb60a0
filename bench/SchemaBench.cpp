// The schema benchmark: on the 1x file, in turns, the limit, the schema source alone, the whole
// generation with each backend and mdb-schema as a process; the wall time of the generation on
// the half and the double file; the peak memory of a generation of the double file.
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchCommon.h"
#include "LimitWalk.h"
#include "jet/engine/JetSchemaEngine.h"
#include "text/Err.h"
#include "text/modTool.h"

namespace morvane::bench {

namespace {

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

// (4) mdb-schema as a process.
std::size_t MdbSchemaRun(const std::string& path) {
    const auto r = RunChild({"mdb-schema", path}, false);
    if (r.Status != 0) throw std::runtime_error("mdb-schema failed on " + path);
    return 1;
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

struct TimedStep {
    std::string Name;
    std::function<std::size_t(const std::string&)> Run;
    double* Median;
    std::vector<double> Times;
};

// The steps timed on a file: with all, the limit, the lean limit, the source and mdb-schema
// around the generations.
std::vector<TimedStep> StepsOf(FileFigures& f, bool all) {
    std::vector<TimedStep> steps;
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
    return steps;
}

FileFigures MeasureFile(const std::string& path, int reps, bool all) {
    FileFigures f;
    f.Path = path;
    // The file in the page cache for every step, and the module size the limit must write:
    // one generation before the turns.
    WarmPageCache(path);
    f.ModuleBytes = GenerationRun(path, gBackends.front());
    f.Generation.assign(gBackends.size(), 0.0);
    std::vector<TimedStep> steps = StepsOf(f, all);
    for (int i = 0; i < reps; ++i) {
        for (auto& s : steps) {
            const auto t0 = Clock::now();
            Keep(s.Run(path));
            s.Times.push_back(Seconds(t0));
        }
    }
    for (auto& s : steps) {
        const double m = Median(s.Times);
        std::printf("    %-11s median %9.3f s  (", s.Name.c_str(), m);
        for (std::size_t i = 0; i < s.Times.size(); ++i) std::printf("%s%.3f", i ? " " : "", s.Times[i]);
        std::printf(")\n");
        std::fflush(stdout);
        *s.Median = m;
    }
    return f;
}

constexpr double kMb = 1024.0 * 1024.0;

// The 1x file's figures: generation / limit for each backend (the target), and for reference
// the other ratios. True when every target is met.
bool ReportOneTimes(const std::string& one, int reps) {
    std::printf("1x database %s, %d turns each; the generation with the reader's backend", one.c_str(), reps);
    for (const auto& backend : gBackends) std::printf(" %s", BackendLabel(backend).c_str());
    std::printf(" (gen-NAME)\n");
    std::fflush(stdout);
    const auto f1 = MeasureFile(one, reps, true);
    std::printf(
        "  the limit writes %zu bytes (%.1f MB), as many as the generation (its lines of the values read: %.1f MB, cut "
        "or padded to that)\n",
        f1.ModuleBytes, static_cast<double>(f1.ModuleBytes) / kMb, static_cast<double>(gLimitTextBytes) / kMb);
    bool ok = true;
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
    return ok;
}

// The wall time of the generation on the half and the double file, and its growth.
void ReportGrowth(const std::string& half, const std::string& twice, int reps) {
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
}

// The peak memory of one generation of the double file in a fresh process, for each backend.
// True when every one meets the target.
bool ReportPeakMemory(const std::string& twice) {
    std::printf("peak resident memory of a generation of the 2x database\n");
    bool ok = true;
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
        const double selfMb = static_cast<double>(selfKiB) * 1024.0 / kMb,
                     readerMb = static_cast<double>(readerKiB) * 1024.0 / kMb;
        std::printf(
            "  %-7s generator process %7.1f MB, reader process %7.1f MB, together at most %7.1f MB  (%.1f MB of "
            "modules; target <= 70: %s)\n",
            BackendLabel(backend).c_str(), selfMb, readerMb, selfMb + readerMb, static_cast<double>(bytes) / kMb,
            Verdict(selfMb + readerMb <= 70));
        ok = ok && selfMb + readerMb <= 70;
    }
    return ok;
}

}  // namespace

int BenchSchema(int reps, const std::string& half, const std::string& one, const std::string& twice) {
    bool ok = ReportOneTimes(one, reps);
    ReportGrowth(half, twice, reps);
    ok = ReportPeakMemory(twice) && ok;
    return ok ? 0 : 1;
}

int GenerateOnce(const std::string& path, const std::string& dir, const std::string& backend) {
    const std::size_t bytes = Generate(path, dir, backend);
    rusage children{};
    ::getrusage(RUSAGE_CHILDREN, &children);
    std::printf("%zu %ld %ld\n", bytes, OwnPeakKiB(), children.ru_maxrss);
    return 0;
}

}  // namespace morvane::bench
