#pragma once
// A private X server with windows of our own, for the window search under X11.

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DiagTestSupport.h"

struct xcb_connection_t;

namespace morvane::test {

// A private X server (Xvfb) on a display number it picks itself; DISPLAY points at it while
// the object lives.
class XServer {
public:
    XServer() = default;
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // False when Xvfb is not installed or does not come up; Why() tells.
    bool Start();
    [[nodiscard]] const std::string& Why() const { return mWhy; }

private:
    pid_t mPid = -1;
    std::string mWhy;
    std::unique_ptr<ScopedEnv> mDisplay;
};

// A client of the display that owns test windows (they go away with it).
class XClient {
public:
    XClient();
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    [[nodiscard]] std::uint32_t Root() const { return mRoot; }
    // A mapped window with the titles given; parent 0 means the root window.
    std::uint32_t CreateWindow(std::optional<std::string> netWmName, std::optional<std::string> wmName,
                               std::uint32_t parent = 0);
    // Sets the root window's _NET_CLIENT_LIST, as a window manager would.
    void SetClientList(const std::vector<std::uint32_t>& windows);
    // Returns once the server has carried out everything asked so far.
    void Sync();

private:
    std::uint32_t Atom(const char* name);
    xcb_connection_t* mConnection = nullptr;
    std::uint32_t mRoot = 0;
};

}  // namespace morvane::test
