// --check: the modules generated into memory against those the user has.
#include <utility>

#include "cli/CliMessages.h"
#include "cli/CliModes.h"
#include "cli/Console.h"
#include "cli/FileProbe.h"
#include "cli/ModuleCompare.h"

namespace morvane {

// Reads each module the user has and hands it with the generated bytes to ModuleDiff, whose empty
// result means equal. Quiet drops the text but not the comparison, so the exit status is the same
// with and without -q.
int CompareModules(const ModeRun& run, const std::string& directory, const std::string& tblGenerated,
                   const std::string& qryGenerated) {
    int differing = 0;
    const std::pair<const char*, const std::string*> modules[] = {{kTblModule, &tblGenerated},
                                                                  {kQryModule, &qryGenerated}};
    for (const auto& [name, generatedBytes] : modules) {
        const std::string existingPath = ModulePath(directory, name);
        const std::string& generated = *generatedBytes;
        std::string existing;
        const bool present = ReadWholeFile(existingPath, existing);
        // A module that cannot be read goes in as empty text labelled "(missing)", so the diff
        // shows the whole generated module.
        const std::string diff =
            present ? ModuleDiff(existing, generated, existingPath, existingPath + " (generated)")
                    : ModuleDiff({}, generated, existingPath + " (missing)", existingPath + " (generated)");
        // An empty diff alone is not enough: with no file and an empty generated module it would
        // otherwise pass as up to date.
        if (diff.empty() && present) {
            if (!run.Quiet()) run.Con.Out(existingPath + " is up to date");
            continue;
        }
        ++differing;
        if (!run.Quiet()) run.Con.OutRaw(diff.empty() ? "--- " + existingPath + " (missing)\n" : diff);
    }
    if (differing == 0) return cliexit::Written;
    if (!run.Quiet()) {
        run.Con.Err(kProgram + std::to_string(differing) + " of 2 modules in '" + directory +
                    "' differ from the database");
    }
    return cliexit::Differences;
}

}  // namespace morvane
