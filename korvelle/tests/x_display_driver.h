#pragma once
// Another process's window on the X display, driven as a user drives it: found by the
// process id that Qt puts on its top-level windows, clicked through the XTEST extension
// (real pointer input; Qt reads the pointer through XInput 2, which sent events cannot reach).
#include <sys/types.h>

#include <QPoint>
#include <QRect>
#include <memory>
#include <optional>

struct xcb_connection_t;

namespace korvelle::testing {

class XDisplayDriver {
 public:
  // Null without a display or without XTEST.
  static std::unique_ptr<XDisplayDriver> Connect();
  ~XDisplayDriver();

  // The rectangle, in screen coordinates, of a shown top-level window of `pid` of `size`.
  std::optional<QRect> ShownWindowOf(pid_t pid, QSize size);

  // Moves the pointer to `at` (screen coordinates) and clicks the left button.
  void Click(QPoint at);

 private:
  XDisplayDriver(xcb_connection_t* connection, unsigned root);
  void Sync();

  xcb_connection_t* connection_;
  unsigned root_;
};

}  // namespace korvelle::testing
