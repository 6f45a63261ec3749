// Implements program_window.h: the program through QProcess, the window through XCB (its title
// from _NET_WM_NAME, else WM_NAME), closed with a WM_DELETE_WINDOW request.
#include "platform/ui/program_window.h"

#include <QProcess>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::ui {

void startProgram(const QString& path) { QProcess::startDetached(path, {}); }

namespace {

// XCB allocates replies with malloc and leaves them to the caller, so they are released with free,
// not delete.
template <typename T>
using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    if (!reply) return XCB_ATOM_NONE;
    return reply->atom;
}

std::optional<std::string> textProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property) {
    XcbReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr),
        &std::free);
    if (!reply || reply->format != 8 || reply->type == XCB_ATOM_NONE) return std::nullopt;
    const auto* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
    return std::string(data, static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
}

// Top-level windows sit below the root, or one or two levels further down under a window manager's
// frames.
xcb_window_t findByTitle(xcb_connection_t* c, xcb_window_t parent, const std::string& title, xcb_atom_t netWmName,
                         int depth) {
    XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, parent), nullptr), &std::free);
    if (!tree) return XCB_WINDOW_NONE;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    for (int i = 0; i < count; ++i) {
        auto name = textProperty(c, children[i], netWmName);
        if (!name) name = textProperty(c, children[i], XCB_ATOM_WM_NAME);
        if (name && *name == title) return children[i];
    }
    if (depth == 0) return XCB_WINDOW_NONE;
    for (int i = 0; i < count; ++i) {
        const xcb_window_t found = findByTitle(c, children[i], title, netWmName, depth - 1);
        if (found != XCB_WINDOW_NONE) return found;
    }
    return XCB_WINDOW_NONE;
}

}  // namespace

bool closeWindowByTitle(const QString& title) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return false;
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> c(xcb_connect(nullptr, nullptr), &xcb_disconnect);
    if (xcb_connection_has_error(c.get())) return false;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c.get())).data;
    if (!screen) return false;

    const xcb_window_t window =
        findByTitle(c.get(), screen->root, title.toStdString(), internAtom(c.get(), "_NET_WM_NAME"), 2);
    if (window == XCB_WINDOW_NONE) return false;

    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = internAtom(c.get(), "WM_PROTOCOLS");
    message.data.data32[0] = internAtom(c.get(), "WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c.get(), 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    // A round trip, so the server has handled the request before the connection closes.
    std::free(xcb_get_input_focus_reply(c.get(), xcb_get_input_focus(c.get()), nullptr));
    return true;
}

}  // namespace platform::ui
