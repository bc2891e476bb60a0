// --check: the modules generated into a private directory against those the user has.
#include <cstdlib>
#include <utility>

#include "cli/CliMessages.h"
#include "cli/CliModes.h"
#include "cli/Console.h"
#include "cli/FileProbe.h"
#include "cli/ModuleCompare.h"

namespace morvane {

std::string TempRootOf(const CliContext& context) {
    if (!context.TempRoot.empty()) return context.TempRoot;
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

int CompareModules(const ModeRun& run, const std::string& directory, const std::string& tblGenerated,
                   const std::string& qryGenerated) {
    int differing = 0;
    const std::pair<const char*, const std::string*> modules[] = {{kTblModule, &tblGenerated},
                                                                  {kQryModule, &qryGenerated}};
    for (const auto& [name, generatedPath] : modules) {
        const std::string existingPath = ModulePath(directory, name);
        std::string generated;
        if (!ReadWholeFile(*generatedPath, generated)) {
            run.Con.Err(kProgram + std::string("cannot read the generated ") + name);
            return cliexit::ModuleNotWritten;
        }
        std::string existing;
        const bool present = ReadWholeFile(existingPath, existing);
        const std::string diff = present ? ModuleDiff(existing, generated, existingPath, existingPath + " (generated)")
                                         : ModuleDiff({}, generated, existingPath + " (missing)",
                                                      existingPath + " (generated)");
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
