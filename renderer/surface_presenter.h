#pragma once
// The renderer's presenter: keeps each frame (or a copy in a frame surface) with the speaker
// icon and the channel, date and time caption that go over it, as the picture composed; a
// presentation makes that picture the one shown, and the video window's paint stretches the
// shown part of the frame into the target rectangle and lays the icon and caption over it.
// A frame is so scaled once, when painted, on the GUI thread; frames never painted cost
// nothing.
//
// The surface is 802 x 586 pixels, black outside the target. One mutex keeps the operations
// from overlapping between the streaming thread (drawing) and the GUI thread (painting,
// control calls); it is a leaf lock: nothing under it calls GStreamer or waits for the GUI
// thread, and painting draws outside it.
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/hresult.h"

class QPainter;

namespace korvelle {

// A rectangle as left, top, right, bottom; right and bottom lie outside it.
struct RECT {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  friend bool operator==(const RECT&, const RECT&) = default;
};

class CSurfacePresenter {
 public:
  static constexpr int kSurfaceWidth = 802;
  static constexpr int kSurfaceHeight = 586;
  static constexpr int kIconWidth = 21;
  static constexpr int kIconHeight = 20;
  static constexpr QRgb kKeyColour = 0xFFFF00FF;  // RGB(255, 0, 255)

  CSurfacePresenter();
  virtual ~CSurfacePresenter();
  CSurfacePresenter(const CSurfacePresenter&) = delete;
  CSurfacePresenter& operator=(const CSurfacePresenter&) = delete;

  // Sets the surfaces up; window is the widget that Present asks to repaint (null keeps the
  // one stored before).
  bool Init(QWidget* window);
  void Release();
  bool IsReady() const;
  // Images are never lost; kept so that callers read as the renderer's design says.
  bool IsSurfaceLost() const;

  // Black frame surface, composition and screen.
  void Clear();
  // Composes frame (or, for null, the last frame) with icon and caption. Does nothing while
  // ShowFrames is 0, and nothing when a rectangle does not fit the surface.
  void DrawFrame(const QImage* frame);
  // Makes the picture composed the one shown and asks the window to repaint (queued, so any
  // thread may present).
  void Present();

  HRESULT SetSourceRect(const RECT* rect);
  HRESULT GetSourceRect(RECT* rect) const;
  HRESULT SetTargetRect(const RECT* rect);
  HRESULT GetTargetRect(RECT* rect) const;

  void SetChannel(int channel);
  // 2 sound on, 1 sound off, any other value no sound.
  void SetSpeakerState(int state);

  // GUI thread, from the video window's paint: presents again and draws the picture shown at
  // the window's origin, black beyond it; then tells a test's paint watch, if the application
  // names one (renderer/painted_event.h), the picture the window shows.
  void Paint(QPainter& painter, const QRect& area);

  // Whether a picture presented has not been painted yet (any thread).
  bool AwaitsPaint() const;
  // Runs (on the GUI thread, outside the lock) after each paint that showed every picture
  // presented until then.
  void SetOnPainted(std::function<void()> onPainted);

  // The caption for a channel and a broken-down time.
  static std::string FormatCaption(int channel, const std::tm& time);

  // Surface-sized images for tests and benchmarks: the last picture composed (presented or
  // not) and the picture shown, drawn as the window paints them.
  QImage CompositionImage() const;
  QImage ScreenImage() const;
  std::string LastCaption() const;

 private:
  // A picture: the frame, the rectangles and the overlay it was composed with. Copies share
  // the images, so keeping one costs no pixels; a null frame is black.
  struct Picture {
    QImage frame;
    RECT source, target;
    const QImage* icon = nullptr;
    QImage caption;
  };

  bool FitsSurface(const RECT& r) const;
  void PresentLocked();
  // The outlined caption drawn once per text, laid over each frame as an image.
  const QImage& CaptionImage(const std::string& text);
  // Draws the part `area` of a picture: black, the frame stretched into the target, the icon
  // and the caption.
  static void DrawPicture(QPainter& painter, const Picture& picture, const QRect& area);
  // Draws the part dst of the frame's src stretched into target, bilinear.
  static void DrawStretched(QPainter& painter, const QImage& frame, const QRect& src,
                            const QRect& target, const QRect& dst);
  static QImage SurfaceImage(const Picture& picture);
  // Tells a test's paint watch, if one is named, what the window shows now (GUI thread).
  void TellPaintWatch(const Picture& shown) const;

  mutable std::mutex mutex_;
  // A repaint is on its way to the GUI thread (shared with it: the presenter may go first).
  std::shared_ptr<std::atomic<bool>> paintQueued_ = std::make_shared<std::atomic<bool>>(false);
  QPointer<QWidget> window_;  // set on the GUI thread before any other thread presents
  // The last frame: the caller's image itself where it holds the whole source rectangle,
  // else the frame surface (surface_) it was copied into.
  QImage frame_;
  QImage surface_;
  Picture composition_;
  Picture screen_;
  // The composition holds a picture the screen does not show yet.
  bool composed_ = false;
  // Pictures presented, and how many of them the window had when it last painted.
  std::uint64_t presented_ = 0;
  std::uint64_t painted_ = 0;
  std::function<void()> onPainted_;
  RECT source_;
  RECT target_;
  bool ready_ = false;
  int sourceWidth_ = 0, sourceHeight_ = 0;
  int targetWidth_ = 0, targetHeight_ = 0;
  int channel_ = -1;
  std::tm captionTime_{};
  int audioState_ = 0;
  QImage soundOn_, soundOff_, noSound_;
  const QImage* icon_ = nullptr;  // none until the first SetSpeakerState
  std::string caption_;
  QImage captionImage_;
  std::string captionImageText_;
  QFont font_;
  int fontAscent_ = 0;
};

}  // namespace korvelle
