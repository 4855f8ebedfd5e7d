#pragma once
// The renderer's presenter: keeps each frame (or a copy in a frame surface), stretches the shown part
// into a composition surface, lays the speaker icon and the channel, date and time caption
// over it, and puts the composition on the screen surface that the video window paints.
//
// The surfaces are QImages of a fixed 802 x 586 pixels. One mutex keeps the operations from
// overlapping between the streaming thread (drawing) and the GUI thread (painting, control
// calls); it is a leaf lock: nothing under it calls GStreamer or waits for the GUI thread.
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <ctime>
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

  // Black frame, composition and screen.
  void Clear();
  // Composes frame (or, for null, the frame surface as it is) with icon and caption. Does
  // nothing while ShowFrames is 0, and nothing when a rectangle does not fit the surfaces.
  void DrawFrame(const QImage* frame);
  // Puts the composition's target rectangle on the screen surface and asks the window to
  // repaint (queued, so any thread may present).
  void Present();

  HRESULT SetSourceRect(const RECT* rect);
  HRESULT GetSourceRect(RECT* rect) const;
  HRESULT SetTargetRect(const RECT* rect);
  HRESULT GetTargetRect(RECT* rect) const;

  void SetChannel(int channel);
  // 2 sound on, 1 sound off, any other value no sound.
  void SetSpeakerState(int state);

  // GUI thread, from the video window's paint: presents again and draws the screen surface
  // at the window's origin, black beyond it.
  void Paint(QPainter& painter, const QRect& area);

  // The caption for a channel and a broken-down time.
  static std::string FormatCaption(int channel, const std::tm& time);

  // Copies for tests and benchmarks.
  QImage CompositionImage() const;
  QImage ScreenImage() const;
  std::string LastCaption() const;

 private:
  bool FitsSurface(const RECT& r) const;
  void PresentLocked();
  void DrawOutlinedText(QPainter& painter, int x, int y, const QString& text);
  // The outlined caption drawn once per text, laid over each frame as an image.
  const QImage& CaptionImage(const std::string& text);

  mutable std::mutex mutex_;
  QPointer<QWidget> window_;  // set on the GUI thread before any other thread presents
  // The last frame: the caller's image itself where it holds the whole source rectangle,
  // else the frame surface (surface_) it was copied into.
  QImage frame_;
  QImage surface_;
  QImage composition_;
  QImage screen_;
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
  // The composition holds a picture the screen does not show yet: presenting swaps the two
  // (the composition is drawn whole inside the target each time, and both are black outside
  // it, which every change of the target clears).
  bool composed_ = false;
  // The target changed: the next presentation copies the whole composition, so that both
  // images agree again outside the target.
  bool copyWhole_ = false;
  QImage captionImage_;
  std::string captionImageText_;
  // What the last composition was made of: composing the same again (a refresh with nothing
  // changed, as every Play, Pause and Stop asks) is skipped.
  struct Composed {
    std::uint64_t frame = 0;  // frameSerial_ then
    const QImage* icon = nullptr;
    std::string caption;
    RECT source, target;
    bool valid = false;
  };
  std::uint64_t frameSerial_ = 0;  // counts new frames and clears
  Composed last_;
  QFont font_;
  int fontAscent_ = 0;
};

}  // namespace korvelle
