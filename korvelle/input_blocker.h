#pragma once
// InputBlocker: while it lives, the application drops the user's input (mouse, keys, wheel,
// touch, window closing) as it does for windows behind a modal box; painting, timers and
// queued calls go on.
#include <QObject>

namespace korvelle::app {

class InputBlocker final : public QObject {
 public:
  InputBlocker();
  ~InputBlocker() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace korvelle::app
