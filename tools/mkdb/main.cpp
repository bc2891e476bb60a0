// morvane-mkdb: writes a Jet 4 database from a JSON description, or a synthetic one.
#include "JetDescription.h"
#include "JetWriter.h"
#include "SyntheticDescription.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

int Usage() {
    std::cerr << "usage: morvane-mkdb DESCRIPTION.json OUT.mdb\n"
                 "       morvane-mkdb --synthetic TABLES OUT.mdb\n";
    // Exit status 2 means wrong arguments; failures while reading or writing return 1.
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace morvane::jetwriter;
    try {
        if (argc == 4 && std::string(argv[1]) == "--synthetic") {
            int tables = 0;
            try {
                // stoi throws on text that is no number or too large for an int. The inner handler
                // turns that into the usage text instead of the general error message.
                tables = std::stoi(argv[2]);
            } catch (const std::exception&) {
                return Usage();
            }
            if (tables < 1 || tables > 20000) {
                std::cerr << "morvane-mkdb: TABLES is 1 to 20000\n";
                return 2;
            }
            const auto t0 = std::chrono::steady_clock::now();
            const auto db = SyntheticDescription(tables);
            JetWriter::WriteFile(db, argv[3]);
            // The time covers generating the description and writing the file, and is taken before
            // the file is reopened for its size.
            const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            // Opening at the end makes tellg return the file size.
            std::ifstream f(argv[3], std::ios::binary | std::ios::ate);
            std::printf("morvane-mkdb: wrote %s: %zu tables, %zu queries, %lld bytes in %.2f s\n", argv[3],
                        db.tables.size(), db.queries.size(), static_cast<long long>(f.tellg()), s);
            return 0;
        }
        // The count is tested first, so argv[1] exists when it is read. Any first argument
        // starting with two dashes is refused here rather than opened as a file.
        if (argc != 3 || std::string(argv[1]).rfind("--", 0) == 0) {
            return Usage();
        }
        std::ifstream in(argv[1], std::ios::binary);
        if (!in) {
            std::cerr << "morvane-mkdb: cannot read " << argv[1] << "\n";
            return 1;
        }
        std::ostringstream text;
        text << in.rdbuf();
        JetWriter::WriteFile(ParseDescriptionText(text.str()), argv[2]);
        return 0;
    } catch (const DescriptionError& e) {
        // This handler stands before the general one so that a faulty description is reported with
        // the first argument, normally the input file.
        std::cerr << "morvane-mkdb: " << argv[1] << ": " << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "morvane-mkdb: " << e.what() << "\n";
        return 1;
    }
}
