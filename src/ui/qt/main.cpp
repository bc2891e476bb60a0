// The program: start-up runs inside the application object; an unhandled failure is shown
// before the program ends.
#include <cstdlib>

#include "ui/qt/modMain.h"

int main(int argc, char** argv) {
    morvane::CMorvaneApplication app(argc, argv);
    try {
        morvane::Main();
    } catch (...) {
        morvane::ShowUnhandledFailure(morvane::RecordOfCurrentException());
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
