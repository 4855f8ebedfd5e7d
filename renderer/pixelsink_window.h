#pragma once
// The renderer's window and control object: owns the presenter and the video widget, keeps
// the source and target rectangles in the presenter, answers the video window calls and
// gives the renderer its three drawing helpers.
//
// It is made on the GUI thread together with its element; the widget is touched on the GUI
// thread only (calls from other threads are queued there). The rectangle operations and the
// drawing helpers go through the presenter and may run on any thread.
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>

#include "platform/hresult.h"
#include "renderer/surface_presenter.h"

class QImage;
class QWidget;

namespace korvelle {

class CPixelsinkRenderer;
class CPixelsinkVideoWidget;

class CPixelsinkWindow {
 public:
  // Creates the widget hidden and sets the presenter up. Without a GUI (no QApplication, or
  // not on its thread) there is no window: Created() is false and nothing is drawn.
  explicit CPixelsinkWindow(CPixelsinkRenderer* filter);
  // Any thread; the widget is deleted on the GUI thread.
  ~CPixelsinkWindow();
  CPixelsinkWindow(const CPixelsinkWindow&) = delete;
  CPixelsinkWindow& operator=(const CPixelsinkWindow&) = delete;

  bool Created() const { return created_; }
  CSurfacePresenter& Presenter() { return *presenter_; }
  // GUI thread.
  CPixelsinkVideoWidget* Widget() const;
  void SetOnClose(std::function<void()> onClose);
  // Told (GUI thread) whenever the window comes to be paintable or stops being so.
  void SetOnExposed(std::function<void(bool)> onExposed);

  // Video rectangles.
  HRESULT IsDefaultTargetRect();
  HRESULT SetDefaultTargetRect();
  HRESULT SetTargetRect(const RECT* rect);
  HRESULT GetTargetRect(RECT* rect);
  HRESULT IsDefaultSourceRect();
  HRESULT SetDefaultSourceRect();
  HRESULT SetSourceRect(const RECT* rect);
  HRESULT GetSourceRect(RECT* rect);

  // Drawing helpers.
  HRESULT ClearWindow();
  HRESULT RedrawLastFrame();
  HRESULT DrawSample(const QImage& frame);

  // Video window calls (GUI thread).
  HRESULT put_WindowStyle(long style);
  HRESULT get_WindowStyle(long* style);
  HRESULT put_Visible(long visible);
  HRESULT get_Visible(long* visible);
  HRESULT put_Owner(QWidget* owner);
  HRESULT get_Owner(QWidget** owner);
  HRESULT put_MessageDrain(QWidget* drain);
  HRESULT get_MessageDrain(QWidget** drain);
  HRESULT SetWindowForeground(long focus);
  HRESULT SetWindowPosition(long left, long top, long width, long height);

  // Whether SetWindowPosition has placed the target rectangle (then a connection completing
  // later keeps it).
  bool TargetPlaced() const { return targetPlaced_; }

  // Any thread: showing and hiding as the renderer does it (queued off the GUI thread).
  void DoShowWindow(bool show);
  // Raises the window; the keyboard focus stays where it is (keys reach the viewer through
  // the message drain, and the host's own keys must not stop at the picture).
  void DoSetWindowForeground(bool focus);
  // Leaving the stopped state: show the window when AutoShow is on and it is hidden.
  void AutoShowWindow();

 private:
  // Runs fn on the GUI thread: at once when called there, else queued.
  void OnGui(std::function<void(CPixelsinkVideoWidget*)> fn);

  CPixelsinkRenderer* filter_;
  std::shared_ptr<CSurfacePresenter> presenter_;
  QPointer<CPixelsinkVideoWidget> widget_;  // written once, in the constructor
  bool created_ = false;
  std::atomic<long> style_;
  std::atomic<bool> autoShow_{true};
  std::atomic<bool> targetPlaced_{false};
  RECT placement_{};  // the last SetWindowPosition's rectangle (GUI thread)
};

}  // namespace korvelle
