#include "renderer/surface_presenter.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPaintEngine>
#include <QPainter>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/playback_time_block.h"
#include "renderer/bilinear_stretch.h"
#include "renderer/painted_event.h"

static void InitRendererBitmaps() { Q_INIT_RESOURCE(renderer_bitmaps); }

namespace korvelle {
namespace {

constexpr int kIconRightInset = 23;  // icon at target.right - 23
constexpr int kInset = 2;            // icon top, caption left and top
constexpr int kBandHeight = 32;      // rows a stretch writes before they are drawn
constexpr const char* kCaptionFormat = "%d:  %04d-%02d-%02d %s %02d:%02d:%02d";
constexpr const char* kWeekdays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// Held while a paint call is queued, and taken by the call before it reads what it holds: Qt
// hands queued calls to the GUI thread through locks the thread sanitizer cannot see, so what
// the presenting thread put in the call would seem to race with its reading there.
std::mutex paintCallHandOver;

// A speaker bitmap with its key colour made transparent; a missing resource gives a null
// image, which draws nothing.
QImage LoadIcon(int number) {
  QImage image(QStringLiteral(":/renderer/%1.png").arg(number));
  if (image.isNull()) return image;
  image = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if ((line[x] & 0x00FFFFFF) == (CSurfacePresenter::kKeyColour & 0x00FFFFFF)) line[x] = 0;
    }
  }
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }
QRect ToQRect(const RECT& r) { return QRect(r.left, r.top, Width(r), Height(r)); }

}  // namespace

CSurfacePresenter::CSurfacePresenter() {
  InitRendererBitmaps();
  soundOn_ = LoadIcon(101);
  soundOff_ = LoadIcon(103);
  noSound_ = LoadIcon(102);
  // The caption's face: a bold sans at the size of the screen's default font.
  font_ = QFont(QStringLiteral("Liberation Sans"));
  font_.setPixelSize(13);
  font_.setWeight(QFont::Bold);
  font_.setStyleHint(QFont::SansSerif);
  fontAscent_ = QFontMetrics(font_).ascent();
}

CSurfacePresenter::~CSurfacePresenter() { Release(); }

bool CSurfacePresenter::Init(QWidget* window) {
  std::lock_guard lock(mutex_);
  if (window) window_ = window;
  ready_ = false;
  frame_ = QImage();
  surface_ = QImage();
  QImage frame(kSurfaceWidth, kSurfaceHeight, QImage::Format_RGB32);
  if (frame.isNull()) return false;
  frame.fill(Qt::black);
  surface_ = std::move(frame);
  frame_ = surface_;
  composition_ = Picture{};
  screen_ = Picture{};
  composed_ = false;
  ready_ = true;
  return true;
}

void CSurfacePresenter::Release() {
  std::lock_guard lock(mutex_);
  ready_ = false;
  frame_ = QImage();
  surface_ = QImage();
  composition_ = Picture{};
  screen_ = Picture{};
  composed_ = false;
}

bool CSurfacePresenter::IsReady() const {
  std::lock_guard lock(mutex_);
  return ready_;
}

bool CSurfacePresenter::IsSurfaceLost() const { return false; }

void CSurfacePresenter::Clear() {
  std::lock_guard lock(mutex_);
  if (!ready_) return;
  frame_ = QImage();
  screen_ = Picture{};
  composition_ = Picture{};
  composed_ = false;
  surface_.fill(Qt::black);
  frame_ = surface_;
}

bool CSurfacePresenter::FitsSurface(const RECT& r) const {
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
         r.right <= kSurfaceWidth && r.bottom <= kSurfaceHeight;
}

void CSurfacePresenter::DrawFrame(const QImage* frame) {
  std::lock_guard lock(mutex_);
  if (!ready_) return;
  PlaybackTimeBlock* block = PlaybackTimeView();
  if (block && ReadField(block->ShowFrames) == 0) return;
  // A rectangle that does not fit the surfaces is a failed blit: nothing is composed.
  if (!FitsSurface(source_) || !FitsSurface(target_)) return;

  if (block) {
    const std::int32_t now = ReadField(block->CurrentTime);
    if (now > 0) {
      const std::time_t t = now;
      gmtime_r(&t, &captionTime_);
    }
  }
  caption_ = FormatCaption(channel_, captionTime_);

  if (frame) {
    if (frame->rect().contains(ToQRect(source_))) {
      // Shared, not copied: the frame's buffer is kept until the next frame replaces it.
      frame_ = *frame;
    } else {
      // Copy the source rectangle, cut to the frame's real size, into the frame surface
      // (released first, so that writing into it does not copy it while no picture shows it).
      frame_ = QImage();
      const QRect part = ToQRect(source_) & frame->rect();
      if (!part.isEmpty()) {
        if (frame->format() == QImage::Format_RGB32) {
          const int bytes = part.width() * 4;
          for (int y = part.top(); y <= part.bottom(); ++y) {
            std::memcpy(surface_.scanLine(y) + part.left() * 4,
                        frame->constScanLine(y) + part.left() * 4, bytes);
          }
        } else {
          QPainter p(&surface_);
          p.setCompositionMode(QPainter::CompositionMode_Source);
          p.drawImage(part.topLeft(), *frame, part);
        }
      }
      frame_ = surface_;
    }
  }
  // Nothing is drawn here: the window's paint stretches the frame, once, if it shows it.
  composition_ = Picture{frame_, source_, target_, icon_, CaptionImage(caption_)};
  composed_ = true;
}

const QImage& CSurfacePresenter::CaptionImage(const std::string& text) {
  if (text == captionImageText_ && !captionImage_.isNull()) return captionImage_;
  const QString s = QString::fromLatin1(text.c_str());
  const QFontMetrics metrics(font_);
  const QSize size(metrics.horizontalAdvance(s) + 4, metrics.height() + 2);
  // The text is laid out and drawn once, in white; the outline is the same coverage in black
  // laid at the four diagonals under it: what drawing the text five times gives, for a fifth
  // of the time (a caption is drawn anew every second of a seek or a play).
  QImage white(size, QImage::Format_ARGB32_Premultiplied);
  white.fill(Qt::transparent);
  {
    QPainter p(&white);
    p.setFont(font_);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::white);
    // Placed by the top of its cell, as the design's coordinates mean.
    p.drawText(1, 1 + fontAscent_, s);
  }
  QImage black = white;
  for (int y = 0; y < black.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(black.scanLine(y));
    for (int x = 0; x < black.width(); ++x) line[x] &= 0xFF000000u;
  }
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    for (const QPoint d : {QPoint(-1, -1), QPoint(-1, 1), QPoint(1, -1), QPoint(1, 1)}) {
      p.drawImage(d, black);
    }
    p.drawImage(0, 0, white);
  }
  captionImage_ = std::move(image);
  captionImageText_ = text;
  return captionImage_;
}

void CSurfacePresenter::PresentLocked() {
  if (!ready_ || !FitsSurface(target_) || !composed_) return;
  screen_ = composition_;
  composed_ = false;
}

void CSurfacePresenter::Present() {
  QPointer<QWidget> window;
  {
    std::lock_guard lock(mutex_);
    if (!ready_) return;
    const bool fresh = composed_;
    PresentLocked();
    if (fresh && !composed_) ++presented_;
    window = window_;
  }
  // Queued even on the GUI thread: presenting never paints synchronously. One paint waits at a
  // time, and it paints at once when its turn comes (an update would wait one more turn of
  // the event loop): frames presented meanwhile are in the picture it shows.
  if (window && QCoreApplication::instance() && !paintQueued_->exchange(true)) {
    std::lock_guard handOver(paintCallHandOver);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [window, queued = paintQueued_] {
          { std::lock_guard handedOver(paintCallHandOver); }
          queued->store(false);
          if (window) window->repaint();
        },
        Qt::QueuedConnection);
  }
}

void CSurfacePresenter::DrawPicture(QPainter& painter, const Picture& picture, const QRect& area) {
  const QRect surface(0, 0, kSurfaceWidth, kSurfaceHeight);
  const QRect dst = picture.frame.isNull() ? QRect() : ToQRect(picture.target) & area;
  // Black wherever the frame does not go, the window's border beyond the surface included.
  for (const QRect& r : QRegion(area).subtracted(QRegion(dst))) painter.fillRect(r, Qt::black);
  if (!dst.isEmpty()) {
    const QRect src = ToQRect(picture.source);
    const QRect target = ToQRect(picture.target);
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (src.size() == target.size()) {
      painter.setClipRect(dst, Qt::IntersectClip);
      painter.drawImage(target.topLeft(), picture.frame, src);
    } else if (painter.deviceTransform().type() > QTransform::TxTranslate) {
      // A scaled device (high DPI): Qt stretches straight to device pixels.
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      painter.setClipRect(dst, Qt::IntersectClip);
      painter.drawImage(target, picture.frame, src);
    } else {
      DrawStretched(painter, picture.frame, src, target, dst);
    }
    painter.restore();
  }
  if (picture.frame.isNull()) return;
  // The overlay lies on the surface, over the frame and the black around it alike.
  painter.save();
  painter.setClipRect(area & surface, Qt::IntersectClip);
  if (picture.icon && !picture.icon->isNull()) {
    painter.drawImage(QPoint(picture.target.right - kIconRightInset, picture.target.top + kInset),
                      *picture.icon);
  }
  // The image has a pixel of outline around the text's cell.
  painter.drawImage(QPoint(picture.target.left + kInset - 1, picture.target.top + kInset - 1),
                    picture.caption);
  painter.restore();
}

void CSurfacePresenter::DrawStretched(QPainter& painter, const QImage& frame, const QRect& src,
                                      const QRect& target, const QRect& dst) {
  // One stretcher and band a thread: the GUI thread paints, tests compose on others.
  struct Scratch {
    CBilinearStretch stretch;
    QImage band;
  };
  thread_local Scratch scratch;
  if (!frame.rect().contains(src)) return;
  // The stretch reads xRGB pixels; the other input formats convert their rectangle first.
  QImage converted;
  const QImage* input = &frame;
  QPoint origin = src.topLeft();
  if (frame.format() != QImage::Format_RGB32) {
    converted = frame.copy(src).convertToFormat(QImage::Format_RGB32);
    input = &converted;
    origin = QPoint(0, 0);
  }
  const auto* pixels =
      reinterpret_cast<const std::uint32_t*>(input->constScanLine(origin.y())) + origin.x();
  // Starts a stretch of the output columns of part (output coordinates).
  auto start = [&](const QRect& part) {
    return scratch.stretch.Start(pixels, input->bytesPerLine(), src.width(), src.height(),
                                 target.width(), target.height(), part.left(), part.right() + 1);
  };

  // Straight into the image painted (a window's backing store, a surface image), where only
  // whole pixels move it and nothing but the paint's own region clips it.
  QPaintEngine* engine = painter.paintEngine();
  QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
  const QTransform transform = painter.deviceTransform();
  if (engine && engine->type() == QPaintEngine::Raster && device &&
      device->devType() == QInternal::Image && !painter.hasClipping() &&
      transform.type() <= QTransform::TxTranslate && transform.dx() == std::floor(transform.dx()) &&
      transform.dy() == std::floor(transform.dy())) {
    auto* image = static_cast<QImage*>(device);
    const QImage::Format format = image->format();
    if (image->devicePixelRatio() == 1.0 &&
        (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
         format == QImage::Format_ARGB32_Premultiplied)) {
      const QPoint offset(static_cast<int>(transform.dx()), static_cast<int>(transform.dy()));
      QRegion region = QRegion(dst.translated(offset)) & image->rect();
      const QRegion system = engine->systemClip();
      if (!system.isEmpty()) region &= system;
      auto* bits = reinterpret_cast<std::uint32_t*>(image->bits());
      const qsizetype stride = image->bytesPerLine();
      for (const QRect& r : region) {
        const QRect part = r.translated(-offset - target.topLeft());
        if (start(part)) {
          scratch.stretch.Rows(part.top(), part.bottom() + 1,
                               bits + r.top() * (stride / 4) + r.left(), stride);
        }
      }
      return;
    }
  }

  // Else a band of rows at a time into a small image that stays in the cache, each band
  // drawn unscaled.
  const QRect part = dst.translated(-target.topLeft());  // in output pixels
  if (scratch.band.width() < part.width()) {
    scratch.band = QImage(part.width(), kBandHeight, QImage::Format_RGB32);
    if (scratch.band.isNull()) return;
  }
  if (!start(part)) return;
  auto* band = reinterpret_cast<std::uint32_t*>(scratch.band.bits());
  for (int top = part.top(); top <= part.bottom(); top += kBandHeight) {
    const int rows = std::min(kBandHeight, part.bottom() + 1 - top);
    scratch.stretch.Rows(top, top + rows, band, scratch.band.bytesPerLine());
    painter.drawImage(QPoint(dst.left(), target.top() + top), scratch.band,
                      QRect(0, 0, part.width(), rows));
  }
}

void CSurfacePresenter::Paint(QPainter& painter, const QRect& area) {
  Picture shown;
  bool fresh = false;
  std::function<void()> onPainted;
  {
    std::lock_guard lock(mutex_);
    if (ready_) {
      PresentLocked();
      shown = screen_;
    }
    fresh = painted_ < presented_;
    painted_ = presented_;
    onPainted = onPainted_;
  }
  if (fresh && onPainted) onPainted();
  // Drawn outside the lock: the picture shares its images, and the streaming thread never
  // writes into an image a picture still holds (writing copies it).
  DrawPicture(painter, shown, area);
  TellPaintWatch(shown);
}

void CSurfacePresenter::TellPaintWatch(const Picture& shown) const {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  const QVariant named = app->property(PaintedEvent::kWatchProperty);
  QObject* watch = named.isValid() ? named.value<QObject*>() : nullptr;
  if (!watch || !window_) return;
  PaintedEvent event(window_, shown.frame, ToQRect(shown.source));
  QCoreApplication::sendEvent(watch, &event);
}

bool CSurfacePresenter::AwaitsPaint() const {
  std::lock_guard lock(mutex_);
  return painted_ < presented_;
}

void CSurfacePresenter::SetOnPainted(std::function<void()> onPainted) {
  std::lock_guard lock(mutex_);
  onPainted_ = std::move(onPainted);
}

HRESULT CSurfacePresenter::SetSourceRect(const RECT* rect) {
  std::lock_guard lock(mutex_);
  source_ = *rect;
  sourceWidth_ = Width(source_);
  sourceHeight_ = Height(source_);
  return S_OK;
}

HRESULT CSurfacePresenter::GetSourceRect(RECT* rect) const {
  std::lock_guard lock(mutex_);
  *rect = source_;
  return S_OK;
}

HRESULT CSurfacePresenter::SetTargetRect(const RECT* rect) {
  std::lock_guard lock(mutex_);
  target_ = *rect;
  targetWidth_ = Width(target_);
  targetHeight_ = Height(target_);
  return S_OK;
}

HRESULT CSurfacePresenter::GetTargetRect(RECT* rect) const {
  std::lock_guard lock(mutex_);
  *rect = target_;
  return S_OK;
}

void CSurfacePresenter::SetChannel(int channel) {
  std::lock_guard lock(mutex_);
  channel_ = channel;
}

void CSurfacePresenter::SetSpeakerState(int state) {
  std::lock_guard lock(mutex_);
  audioState_ = state;
  icon_ = state == 2 ? &soundOn_ : state == 1 ? &soundOff_ : &noSound_;
}

std::string CSurfacePresenter::FormatCaption(int channel, const std::tm& time) {
  char buffer[80];
  const int weekday = time.tm_wday >= 0 && time.tm_wday < 7 ? time.tm_wday : 0;
  std::snprintf(buffer, sizeof buffer, kCaptionFormat, channel + 1, time.tm_year + 1900,
                time.tm_mon + 1, time.tm_mday, kWeekdays[weekday], time.tm_hour, time.tm_min,
                time.tm_sec);
  return buffer;
}

QImage CSurfacePresenter::SurfaceImage(const Picture& picture) {
  QImage image(kSurfaceWidth, kSurfaceHeight, QImage::Format_RGB32);
  QPainter painter(&image);
  DrawPicture(painter, picture, image.rect());
  return image;
}

QImage CSurfacePresenter::CompositionImage() const {
  Picture picture;
  {
    std::lock_guard lock(mutex_);
    if (!ready_) return QImage();
    // The last picture composed, presented or not.
    picture = composed_ ? composition_ : screen_;
  }
  return SurfaceImage(picture);
}

QImage CSurfacePresenter::ScreenImage() const {
  Picture picture;
  {
    std::lock_guard lock(mutex_);
    if (!ready_) return QImage();
    picture = screen_;
  }
  return SurfaceImage(picture);
}

std::string CSurfacePresenter::LastCaption() const {
  std::lock_guard lock(mutex_);
  return caption_;
}

}  // namespace korvelle
