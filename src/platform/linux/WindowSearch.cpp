#include "platform/WindowSearch.h"

#include <dlfcn.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "text/Text.h"

namespace morvane::platform {

namespace {

// The display library, loaded the first time a display is asked for: a program started
// without a display (a shell, a build, a test) neither loads nor links it, and its start pays
// for none of its libraries.
struct XcbCalls {
    decltype(&::xcb_connect) connect = nullptr;
    decltype(&::xcb_connection_has_error) connection_has_error = nullptr;
    decltype(&::xcb_disconnect) disconnect = nullptr;
    decltype(&::xcb_get_setup) get_setup = nullptr;
    decltype(&::xcb_setup_roots_iterator) setup_roots_iterator = nullptr;
    decltype(&::xcb_screen_next) screen_next = nullptr;
    decltype(&::xcb_intern_atom) intern_atom = nullptr;
    decltype(&::xcb_intern_atom_reply) intern_atom_reply = nullptr;
    decltype(&::xcb_query_tree) query_tree = nullptr;
    decltype(&::xcb_query_tree_reply) query_tree_reply = nullptr;
    decltype(&::xcb_query_tree_children) query_tree_children = nullptr;
    decltype(&::xcb_query_tree_children_length) query_tree_children_length = nullptr;
    decltype(&::xcb_get_property) get_property = nullptr;
    decltype(&::xcb_get_property_reply) get_property_reply = nullptr;
    decltype(&::xcb_get_property_value) get_property_value = nullptr;
    decltype(&::xcb_get_property_value_length) get_property_value_length = nullptr;
};

// The calls, or nullptr when the library is not there (then there is no display either).
const XcbCalls* Xcb() {
    static const XcbCalls* const calls = []() -> const XcbCalls* {
        void* library = ::dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return nullptr;
        static XcbCalls loaded;
        bool complete = true;
        auto bind = [&](auto& call, const char* name) {
            call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(::dlsym(library, name));
            complete = complete && call != nullptr;
        };
        bind(loaded.connect, "xcb_connect");
        bind(loaded.connection_has_error, "xcb_connection_has_error");
        bind(loaded.disconnect, "xcb_disconnect");
        bind(loaded.get_setup, "xcb_get_setup");
        bind(loaded.setup_roots_iterator, "xcb_setup_roots_iterator");
        bind(loaded.screen_next, "xcb_screen_next");
        bind(loaded.intern_atom, "xcb_intern_atom");
        bind(loaded.intern_atom_reply, "xcb_intern_atom_reply");
        bind(loaded.query_tree, "xcb_query_tree");
        bind(loaded.query_tree_reply, "xcb_query_tree_reply");
        bind(loaded.query_tree_children, "xcb_query_tree_children");
        bind(loaded.query_tree_children_length, "xcb_query_tree_children_length");
        bind(loaded.get_property, "xcb_get_property");
        bind(loaded.get_property_reply, "xcb_get_property_reply");
        bind(loaded.get_property_value, "xcb_get_property_value");
        bind(loaded.get_property_value_length, "xcb_get_property_value_length");
        return complete ? &loaded : nullptr;
    }();
    return calls;
}

// A display is named by $DISPLAY; without one there is nothing to connect to, and the
// library is not even loaded.
bool DisplayNamed() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && display[0] != '\0';
}

struct FreeDeleter {
    void operator()(void* p) const noexcept { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// One connection to the display with the atoms the title lookup needs.
class Display {
public:
    Display() {
        if (!DisplayNamed()) return;
        mXcb = Xcb();
        if (mXcb == nullptr) return;
        int screenNumber = 0;
        mConnection = mXcb->connect(nullptr, &screenNumber);
        if (mConnection == nullptr || mXcb->connection_has_error(mConnection) != 0) return;
        xcb_screen_iterator_t it = mXcb->setup_roots_iterator(mXcb->get_setup(mConnection));
        for (int i = 0; i < screenNumber && it.rem > 0; ++i) mXcb->screen_next(&it);
        if (it.rem == 0) return;
        mRoot = it.data->root;
        mNetWmName = Atom("_NET_WM_NAME");
        mUtf8String = Atom("UTF8_STRING");
        mNetClientList = Atom("_NET_CLIENT_LIST");
        mUsable = true;
    }
    ~Display() {
        if (mConnection != nullptr) mXcb->disconnect(mConnection);
    }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    [[nodiscard]] bool Usable() const { return mUsable; }

    // The top-level windows, topmost first, then the window manager's clients not yet named.
    [[nodiscard]] std::vector<xcb_window_t> TopLevelWindows() const {
        std::vector<xcb_window_t> windows;
        Reply<xcb_query_tree_reply_t> tree(
            mXcb->query_tree_reply(mConnection, mXcb->query_tree(mConnection, mRoot), nullptr));
        if (tree) {
            const xcb_window_t* children = mXcb->query_tree_children(tree.get());
            const int count = mXcb->query_tree_children_length(tree.get());
            // The server lists the children bottom first.
            for (int i = count - 1; i >= 0; --i) windows.push_back(children[i]);
        }
        if (mNetClientList != XCB_ATOM_NONE) {
            const std::string clients = Property(mRoot, mNetClientList, XCB_ATOM_WINDOW, nullptr);
            const std::size_t n = clients.size() / sizeof(xcb_window_t);
            for (std::size_t i = 0; i < n; ++i) {
                xcb_window_t w = 0;
                std::memcpy(&w, clients.data() + i * sizeof(xcb_window_t), sizeof w);
                if (std::find(windows.begin(), windows.end(), w) == windows.end()) windows.push_back(w);
            }
        }
        return windows;
    }

    // The window's title: _NET_WM_NAME (UTF-8), else WM_NAME (Latin-1, or UTF-8 when so typed).
    [[nodiscard]] Text Title(xcb_window_t window) const {
        if (mNetWmName != XCB_ATOM_NONE && mUtf8String != XCB_ATOM_NONE) {
            const std::string name = Property(window, mNetWmName, mUtf8String, nullptr);
            if (!name.empty()) return Utf8ToText(name);
        }
        xcb_atom_t type = XCB_ATOM_NONE;
        const std::string name = Property(window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, &type);
        if (type == mUtf8String && type != XCB_ATOM_NONE) return Utf8ToText(name);
        Text title;
        title.reserve(name.size());
        for (const char c : name) title.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
        return title;
    }

private:
    [[nodiscard]] xcb_atom_t Atom(const char* name) const {
        Reply<xcb_intern_atom_reply_t> reply(mXcb->intern_atom_reply(
            mConnection, mXcb->intern_atom(mConnection, 1, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr));
        return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    }

    // The bytes of a property of 8 or 32 bits per item; empty when missing or of another type.
    std::string Property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, xcb_atom_t* gotType) const {
        Reply<xcb_get_property_reply_t> reply(mXcb->get_property_reply(
            mConnection, mXcb->get_property(mConnection, 0, window, property, type, 0, 1u << 16), nullptr));
        if (!reply || reply->type == XCB_ATOM_NONE) return {};
        if (type != XCB_GET_PROPERTY_TYPE_ANY && reply->type != type) return {};
        if (gotType != nullptr) *gotType = reply->type;
        const int length = mXcb->get_property_value_length(reply.get());
        if (length <= 0) return {};
        return std::string(static_cast<const char*>(mXcb->get_property_value(reply.get())),
                           static_cast<std::size_t>(length));
    }

    const XcbCalls* mXcb = nullptr;
    xcb_connection_t* mConnection = nullptr;
    xcb_window_t mRoot = 0;
    xcb_atom_t mNetWmName = XCB_ATOM_NONE;
    xcb_atom_t mUtf8String = XCB_ATOM_NONE;
    xcb_atom_t mNetClientList = XCB_ATOM_NONE;
    bool mUsable = false;
};

// The connection of the enumeration under way, so that the title calls made from the callback
// need no connection of their own.
const Display* gEnumerating = nullptr;

}  // namespace

std::string AnsiTitle(WindowHandle window) {
    if (window == 0 || window > 0xFFFFFFFFu) return {};
    const auto id = static_cast<xcb_window_t>(window);
    if (gEnumerating != nullptr) return TextToAnsi(gEnumerating->Title(id));
    const Display display;
    if (!display.Usable()) return {};
    return TextToAnsi(display.Title(id));
}

bool EnumWindows(EnumWindowsProc vProc, std::intptr_t lParam) {
    const Display display;
    if (!display.Usable()) return false;
    const std::vector<xcb_window_t> windows = display.TopLevelWindows();
    const Display* outer = gEnumerating;
    gEnumerating = &display;
    struct Restore {
        const Display* previous;
        ~Restore() { gEnumerating = previous; }
    } restore{outer};
    for (const xcb_window_t w : windows) {
        if (vProc(static_cast<WindowHandle>(w), lParam) == 0) break;
    }
    return true;
}

}  // namespace morvane::platform
