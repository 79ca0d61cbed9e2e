#include "platform/desktop.h"

#include <xcb/xcb.h>
#include <xcb/randr.h>
#include <xcb/xcb_ewmh.h>

#include <memory>
#include <optional>

// The window in front is the root window's _NET_ACTIVE_WINDOW (the window manager keeps it);
// the desktop and the shell are the windows of type _NET_WM_WINDOW_TYPE_DESKTOP. The monitors are
// RandR's; a server without them has one monitor, the whole screen.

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

struct Box {
    int x, y, width, height;
    bool contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

// The monitor a window is on: the one that holds the window's centre (of monitors laid over one
// another, the smallest), else the whole screen.
Box monitorOf(Connection& c, const xcb_screen_t& screen, const Box& window) {
    Box best {0, 0, screen.width_in_pixels, screen.height_in_pixels};
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c.conn, &xcb_randr_id);
    if (!randr || !randr->present)
        return best;
    free(xcb_randr_query_version_reply(c.conn, xcb_randr_query_version(c.conn, 1, 5), nullptr));
    const std::unique_ptr<xcb_randr_get_monitors_reply_t, decltype(&free)> monitors(
        xcb_randr_get_monitors_reply(c.conn, xcb_randr_get_monitors(c.conn, screen.root, 1), nullptr), &free);
    if (!monitors)
        return best;
    const int cx = window.x + window.width / 2;
    const int cy = window.y + window.height / 2;
    std::optional<Box> found;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem; xcb_randr_monitor_info_next(&it)) {
        const Box m {it.data->x, it.data->y, it.data->width, it.data->height};
        if (m.contains(cx, cy) && (!found || m.width * m.height < found->width * found->height))
            found = m;
    }
    return found.value_or(best);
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
    if (!geometry)
        return false;
    // With several monitors a program fills the one it is on, not the whole screen.
    const std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&free)> at(
        xcb_translate_coordinates_reply(c.conn, xcb_translate_coordinates(c.conn, active, screen->root, 0, 0), nullptr),
        &free);
    const Box window {at ? at->dst_x : 0, at ? at->dst_y : 0, geometry->width, geometry->height};
    return window.height == monitorOf(c, *screen, window).height;
}

} // namespace platform::desktop
