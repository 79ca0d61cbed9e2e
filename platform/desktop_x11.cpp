#include "platform/desktop.h"

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <memory>

// The window in front is the root window's _NET_ACTIVE_WINDOW (the window manager keeps it);
// the desktop and the shell are the windows of type _NET_WM_WINDOW_TYPE_DESKTOP.

namespace platform::desktop {
namespace {

struct Connection {
    xcb_connection_t* conn = nullptr;
    int screen = 0;
    xcb_ewmh_connection_t ewmh {};
    bool atoms = false;

    Connection() {
        conn = xcb_connect(nullptr, &screen);
        if (xcb_connection_has_error(conn))
            return;
        xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(conn, &ewmh);
        atoms = cookies && xcb_ewmh_init_atoms_replies(&ewmh, cookies, nullptr);
    }
    ~Connection() {
        if (atoms)
            xcb_ewmh_connection_wipe(&ewmh);
        if (conn)
            xcb_disconnect(conn);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
};

bool isDesktopWindow(Connection& c, xcb_window_t window) {
    xcb_ewmh_get_atoms_reply_t types {};
    if (!xcb_ewmh_get_wm_window_type_reply(&c.ewmh, xcb_ewmh_get_wm_window_type(&c.ewmh, window), &types, nullptr))
        return false;
    bool desktop = false;
    for (uint32_t i = 0; i < types.atoms_len; ++i)
        if (types.atoms[i] == c.ewmh._NET_WM_WINDOW_TYPE_DESKTOP)
            desktop = true;
    xcb_ewmh_get_atoms_reply_wipe(&types);
    return desktop;
}

} // namespace

bool isFullScreenWindowInFront() {
    Connection c;
    if (!c.atoms)
        return false;
    const xcb_screen_t* screen = c.ewmh.screens && c.screen < c.ewmh.nb_screens ? c.ewmh.screens[c.screen] : nullptr;
    if (!screen)
        return false;
    xcb_window_t active = XCB_NONE;
    if (!xcb_ewmh_get_active_window_reply(&c.ewmh, xcb_ewmh_get_active_window(&c.ewmh, c.screen), &active, nullptr))
        return false;
    if (active == XCB_NONE || active == screen->root || isDesktopWindow(c, active))
        return false;
    const std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> geometry(
        xcb_get_geometry_reply(c.conn, xcb_get_geometry(c.conn, active), nullptr), &free);
    return geometry && geometry->height == screen->height_in_pixels;
}

} // namespace platform::desktop
