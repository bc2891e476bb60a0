/*
 * Runs a throwaway X server for a test and acts as a client that puts windows on it. Start spawns
 * Xvfb, reads the display number it reports through a pipe and sets DISPLAY, which XClient's
 * constructor then connects to, so Start must have succeeded before a client is made. Creating a
 * window and setting the client list both end with a round trip, so that other connections see the
 * result at once. A client should be destroyed before its server.
 */
#include "posix/XServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

extern char** environ;

namespace morvane::test {

XServer::~XServer() {
    // DISPLAY goes back first, then the server is stopped and reaped. The guard on the ID matters
    // because kill with -1 would signal every process the user may signal.
    mDisplay.reset();
    if (mPid > 0) {
        ::kill(mPid, SIGTERM);
        int status = 0;
        ::waitpid(mPid, &status, 0);
    }
}

bool XServer::Start() {
    int fds[2];
    // Close-on-exec keeps both pipe ends out of the child; the copy made on descriptor 3 stays
    // open.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        mWhy = "no pipe";
        return false;
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    // The server writes the display number it found free to descriptor 3.
    ::posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char a0[] = "Xvfb", a1[] = "-displayfd", a2[] = "3", a3[] = "-nolisten", a4[] = "tcp", a5[] = "-screen", a6[] = "0",
         a7[] = "320x240x24";
    char* argv[] = {a0, a1, a2, a3, a4, a5, a6, a7, nullptr};
    const int rc = ::posix_spawnp(&mPid, "Xvfb", &actions, nullptr, argv, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        // A failed spawn leaves the ID unspecified, and the destructor must not signal it.
        mPid = -1;
        ::close(fds[0]);
        mWhy = "Xvfb is not installed (" + std::string(std::strerror(rc)) + ")";
        return false;
    }
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // The number may come in pieces: "4" and then "2" with a newline give display :42. Each wait
    // lasts at most ten seconds, and a server that exits ends the loop, since the parent has
    // closed its own write end.
    while (::poll(&p, 1, 10000) > 0) {
        char buf[16];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        number.append(buf, static_cast<std::size_t>(n));
        if (number.find('\n') != std::string::npos) break;
    }
    ::close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
    if (number.empty()) {
        mWhy = "Xvfb did not report a display";
        return false;
    }
    mDisplay = std::make_unique<ScopedEnv>("DISPLAY", ":" + number);
    return true;
}

XClient::XClient() {
    int screen = 0;
    mConnection = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(mConnection) != 0) {
        ADD_FAILURE() << "cannot connect to the test display";
        return;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(mConnection));
    for (int i = 0; i < screen; ++i) xcb_screen_next(&it);
    mRoot = it.data->root;
}

XClient::~XClient() {
    if (mConnection != nullptr) xcb_disconnect(mConnection);
}

std::uint32_t XClient::Atom(const char* name) {
    // The 0 lets the server create the atom when the name is new to it.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        mConnection, xcb_intern_atom(mConnection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const std::uint32_t atom = reply != nullptr ? reply->atom : 0;
    std::free(reply);
    return atom;
}

std::uint32_t XClient::CreateWindow(std::optional<std::string> netWmName, std::optional<std::string> wmName,
                                    std::uint32_t parent) {
    const xcb_window_t w = xcb_generate_id(mConnection);
    xcb_create_window(mConnection, XCB_COPY_FROM_PARENT, w, parent != 0 ? parent : mRoot, 0, 0, 50, 50, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    if (netWmName) {
        xcb_change_property(mConnection, XCB_PROP_MODE_REPLACE, w, Atom("_NET_WM_NAME"), Atom("UTF8_STRING"), 8,
                            static_cast<std::uint32_t>(netWmName->size()), netWmName->data());
    }
    if (wmName) {
        xcb_change_property(mConnection, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(wmName->size()), wmName->data());
    }
    xcb_map_window(mConnection, w);
    Sync();
    return w;
}

void XClient::SetClientList(const std::vector<std::uint32_t>& windows) {
    // With format 32 the length counts windows, not bytes.
    xcb_change_property(mConnection, XCB_PROP_MODE_REPLACE, mRoot, Atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 32,
                        static_cast<std::uint32_t>(windows.size()), windows.data());
    Sync();
}

// The server handles a connection's requests in order, so the reply to this harmless query proves
// the earlier ones are done.
void XClient::Sync() { std::free(xcb_get_input_focus_reply(mConnection, xcb_get_input_focus(mConnection), nullptr)); }

}  // namespace morvane::test
