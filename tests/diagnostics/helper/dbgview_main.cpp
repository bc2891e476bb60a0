// Stands in for the debug viewer in the tests: it notes that it ran, and how, in the file
// "dbgview.ran" beside itself, then ends at once.

#include <unistd.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 1;
    std::string dir(self, static_cast<std::size_t>(n));
    dir.resize(dir.rfind('/'));
    const std::string marker = dir + "/dbgview.ran";
    const std::string temp = marker + ".tmp";
    std::FILE* f = std::fopen(temp.c_str(), "w");
    if (f == nullptr) return 1;
    std::fprintf(f, "%ld %ld %s\n", static_cast<long>(::getpid()), static_cast<long>(::getsid(0)),
                 argc > 0 ? argv[0] : "");
    std::fclose(f);
    // Renamed into place, so the test never reads a half-written note.
    return std::rename(temp.c_str(), marker.c_str()) == 0 ? 0 : 1;
}
