#include "CliTestFiles.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace morvane::clitest {

#ifdef _WIN32
const char* const kDeviceFile = "NUL";
#else
const char* const kDeviceFile = "/dev/null";
#endif

int MakePipe(int fds[2]) {
#ifdef _WIN32
    return ::_pipe(fds, 4096, _O_BINARY);
#else
    return ::pipe(fds);
#endif
}

}  // namespace morvane::clitest
