// morvane-gen: writes the two modules of a database from a shell, with the same generator,
// texts, backups and traces as the window. It reads the database in its own process.

#include <memory>

#include "cli/ProgramMain.h"
#include "jet/engine/JetSchemaEngine.h"

int main(int argc, char** argv) {
    // The database is read in this process: once the modules are closed there is nothing to end
    // politely, only memory to give back.
    return morvane::MorvaneGenMain(argc, argv, std::make_shared<morvane::JetSchemaEngine>(), {},
                                   morvane::ProgramEnd::Quick);
}
