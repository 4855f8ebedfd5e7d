#pragma once
// InputBlocker: while it lives, the application drops the user's input (mouse, keys, wheel,
// touch, window closing) as it does for windows behind a modal box; painting, timers and
// queued calls go on. A modal box that opens meanwhile (the file manager's file chooser) takes
// its input as usual, its closing included (which reaches a top-level window as a window-system
// event): its own modality keeps the input from the windows behind it.
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace korvelle::app {

class InputBlocker final : public QObject {
 public:
  InputBlocker();
  ~InputBlocker() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The modal box that was up when the blocking began (a wait box), if any.
  QPointer<QWidget> modalAtStart_;
};

}  // namespace korvelle::app
