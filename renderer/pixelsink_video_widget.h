#pragma once
// The renderer's video window as a widget: paints the presenter's screen surface and routes
// the mouse and keys the way the renderer's window does. Left-button presses, releases,
// double-clicks and every move go to the owner at once (moves as if the left button were
// down), at points relative to this widget's top-left corner; the other buttons, the wheel
// and keys are posted to the message drain, or dropped without one. Nothing propagates on
// through Qt to the parent.
#include <QPointer>
#include <QWindow>
#include <QWidget>
#include <functional>
#include <memory>

namespace korvelle {

class CSurfacePresenter;

class CPixelsinkVideoWidget final : public QWidget {
 public:
  explicit CPixelsinkVideoWidget(std::shared_ptr<CSurfacePresenter> presenter);

  void SetOwner(QWidget* owner) { owner_ = owner; }
  QWidget* Owner() const { return owner_; }
  void SetMessageDrain(QWidget* drain) { drain_ = drain; }
  QWidget* MessageDrain() const { return drain_; }
  // Runs when the window is closed (the renderer reports the user's abort).
  void SetOnClose(std::function<void()> onClose) { onClose_ = std::move(onClose); }
  // Runs whenever the widget comes to be paintable or stops being so: shown, with its top-level
  // window exposed (an unmapped window, as on another workspace, is not).
  void SetOnExposed(std::function<void(bool)> onExposed);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  void RouteMouse(QMouseEvent* event);
  void PostToDrain(QEvent* event);
  // Follows the expose events of the top-level window the widget lies in now.
  void WatchTopLevel();
  void ReportExposed(bool exposed);

  std::shared_ptr<CSurfacePresenter> presenter_;
  QPointer<QWidget> owner_;
  QPointer<QWidget> drain_;
  std::function<void()> onClose_;
  std::function<void(bool)> onExposed_;
  QPointer<QWindow> topLevel_;
  bool exposed_ = false;
};

}  // namespace korvelle
