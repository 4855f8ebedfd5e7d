/*
 * Connects to the X server that DISPLAY names, checks for XTEST and finds the root window of the
 * chosen screen, then uses that one connection to find a process's viewable top-level window by
 * its _NET_WM_PID property and to send it real pointer motion and left-button clicks. Each request
 * is followed at once by a wait for its reply, so every query costs a round trip. Replies come
 * back malloc'd and are held in Reply so they are released with std::free. Connect is the only way
 * to get a driver, and the destructor closes the connection.
 */
#include "korvelle/tests/x_display_driver.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace korvelle::testing {

namespace {

// xcb allocates replies with malloc, so this deleter releases them with std::free instead of
// delete.
template <typename T>
struct FreeReply {
  void operator()(T* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply<T>>;

// only_if_exists is 1, so a name that no client has interned yet answers XCB_ATOM_NONE instead of
// creating the atom; a failed request (null reply) also answers XCB_ATOM_NONE.
xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
  return r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

}  // namespace

std::unique_ptr<XDisplayDriver> XDisplayDriver::Connect() {
  // Without DISPLAY there is nothing to connect to, so no connection is even tried.
  if (!std::getenv("DISPLAY")) return nullptr;
  int screenNumber = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
  // xcb_connect returns a connection object even when it fails, so it still has to be
  // disconnected.
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    return nullptr;
  }
  const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(c, &xcb_test_id);
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
  // Steps the roots iterator to the screen that the display string named. For example ":0.1" sets
  // screenNumber to 1, which means one step. With fewer screens the loop stops at rem 0, and the
  // check below rejects that.
  for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
  if (!xtest || !xtest->present || !screens.rem) {
    xcb_disconnect(c);
    return nullptr;
  }
  return std::unique_ptr<XDisplayDriver>(new XDisplayDriver(c, screens.data->root));
}

XDisplayDriver::XDisplayDriver(xcb_connection_t* connection, unsigned root)
    : connection_(connection), root_(root) {}

XDisplayDriver::~XDisplayDriver() { xcb_disconnect(connection_); }

std::optional<QRect> XDisplayDriver::ShownWindowOf(pid_t pid, QSize size) {
  const xcb_atom_t pidAtom = Atom(connection_, "_NET_WM_PID");
  Reply<xcb_query_tree_reply_t> tree(
      xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
  // When the pid atom does not exist yet, no window can carry the property, so there is nothing to
  // search.
  if (!tree || pidAtom == XCB_ATOM_NONE) return std::nullopt;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  // Only direct children of the root are examined, and the first one that matches wins.
  for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
    const xcb_window_t w = children[i];
    Reply<xcb_get_property_reply_t> owner(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1),
        nullptr));
    // The length of 1 is counted in 32-bit units, so a well-formed pid answer is exactly 4 bytes.
    // Any other length, another owner or a failed request skips the window.
    if (!owner || xcb_get_property_value_length(owner.get()) != 4 ||
        *static_cast<const uint32_t*>(xcb_get_property_value(owner.get())) !=
            static_cast<uint32_t>(pid)) {
      continue;
    }
    Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, w), nullptr));
    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, w), nullptr));
    // The window must be mapped and viewable, and its size must equal `size` exactly. The
    // geometry's width and height do not include the border.
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE || !geometry ||
        geometry->width != size.width() || geometry->height != size.height()) {
      continue;
    }
    // The geometry's x and y are relative to the parent, so the window's origin (0, 0) is
    // translated to root coordinates to give its screen position.
    Reply<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, w, root_, 0, 0), nullptr));
    if (at) return QRect(at->dst_x, at->dst_y, geometry->width, geometry->height);
  }
  return std::nullopt;
}

void XDisplayDriver::Click(QPoint at) {
  xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_,
                      static_cast<int16_t>(at.x()), static_cast<int16_t>(at.y()), 0);
  // The motion is synced before the pause so that the pointer has actually arrived when the wait
  // starts.
  Sync();
  // The button sees the pointer come in before it is pressed, as under a user's hand.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Button 1 is pressed and released with no coordinates. It acts wherever the motion above left
  // the pointer.
  xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, root_, 0, 0, 0);
  Sync();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, root_, 0, 0, 0);
  Sync();
}

// Waits for a round trip. Once this reply is back, the server has handled every request sent
// before it, including the fake input, which xcb would otherwise only buffer. The reply is freed
// at once.
void XDisplayDriver::Sync() {
  Reply<xcb_get_input_focus_reply_t>(
      xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

}  // namespace korvelle::testing
