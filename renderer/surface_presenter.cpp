#include "renderer/surface_presenter.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/playback_time_block.h"

static void InitRendererBitmaps() { Q_INIT_RESOURCE(renderer_bitmaps); }

namespace korvelle {
namespace {

constexpr int kIconRightInset = 23;  // icon at target.right - 23
constexpr int kInset = 2;            // icon top, caption left and top
constexpr int kStripHeight = 32;     // rows a smooth stretch draws at a time
constexpr const char* kCaptionFormat = "%d:  %04d-%02d-%02d %s %02d:%02d:%02d";
constexpr const char* kWeekdays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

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
  composition_ = QImage();
  screen_ = QImage();
  QImage frame(kSurfaceWidth, kSurfaceHeight, QImage::Format_RGB32);
  QImage composition(kSurfaceWidth, kSurfaceHeight, QImage::Format_RGB32);
  QImage screen(kSurfaceWidth, kSurfaceHeight, QImage::Format_RGB32);
  if (frame.isNull() || composition.isNull() || screen.isNull()) return false;
  frame.fill(Qt::black);
  composition.fill(Qt::black);
  screen.fill(Qt::black);
  surface_ = std::move(frame);
  frame_ = surface_;
  composition_ = std::move(composition);
  screen_ = std::move(screen);
  composed_ = false;
  ++frameSerial_;
  ready_ = true;
  return true;
}

void CSurfacePresenter::Release() {
  std::lock_guard lock(mutex_);
  ready_ = false;
  frame_ = QImage();
  surface_ = QImage();
  composition_ = QImage();
  screen_ = QImage();
}

bool CSurfacePresenter::IsReady() const {
  std::lock_guard lock(mutex_);
  return ready_;
}

bool CSurfacePresenter::IsSurfaceLost() const { return false; }

void CSurfacePresenter::Clear() {
  std::lock_guard lock(mutex_);
  if (!ready_) return;
  screen_.fill(Qt::black);
  frame_ = QImage();
  surface_.fill(Qt::black);
  frame_ = surface_;
  composition_.fill(Qt::black);
  composed_ = false;
  ++frameSerial_;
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
  if (!frame && last_.valid && last_.frame == frameSerial_ && last_.icon == icon_ &&
      last_.caption == caption_ && last_.source == source_ && last_.target == target_) {
    return;  // the picture shown is this one already
  }

  if (frame) {
    ++frameSerial_;
    if (frame->rect().contains(ToQRect(source_))) {
      // Shared, not copied: the frame's buffer is kept until the next frame replaces it.
      frame_ = *frame;
    } else {
      // Copy the source rectangle, cut to the frame's real size, into the frame surface
      // (released first, so that writing into it does not copy it).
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

  const QImage& caption = CaptionImage(caption_);
  const QRect src = ToQRect(source_);
  const QRect dst = ToQRect(target_);
  // Where only the icon or the caption changed (the refresh of every Play, Pause and Stop),
  // the picture is the one composed last: only the band under them is drawn again.
  QRect area = dst;
  if (!frame && last_.valid && last_.frame == frameSerial_ && last_.source == source_ &&
      last_.target == target_) {
    if (!composed_) {  // presented: the screen holds it
      std::memcpy(composition_.bits(), screen_.constBits(),
                  static_cast<std::size_t>(composition_.sizeInBytes()));
    }
    const int iconRows = kInset + std::max(kIconHeight, icon_ ? icon_->height() : 0);
    const int captionRows = kInset - 1 + caption.height();
    area.setHeight(std::min(dst.height(), std::max(iconRows, captionRows)));
  }

  QPainter p(&composition_);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  // In strips: Qt hands a larger smooth draw to its GUI thread pool, which takes far more
  // CPU a frame (the hand-offs) for the same pixels.
  p.setRenderHint(QPainter::SmoothPixmapTransform, src.size() != dst.size());
  for (int y = area.top(); y <= area.bottom(); y += kStripHeight) {
    const int rows = std::min(kStripHeight, area.bottom() + 1 - y);
    p.setClipRect(QRect(area.left(), y, area.width(), rows));
    if (src.size() == dst.size()) {
      p.drawImage(dst.topLeft(), frame_, src);
    } else {
      p.drawImage(dst, frame_, src);
    }
  }
  p.setClipping(false);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);

  if (icon_ && !icon_->isNull()) {
    p.drawImage(QPoint(target_.right - kIconRightInset, target_.top + kInset), *icon_);
  }
  last_ = {frameSerial_, icon_, caption_, source_, target_, true};
  // The image has a pixel of outline around the text's cell.
  p.drawImage(QPoint(target_.left + kInset - 1, target_.top + kInset - 1), caption);
  composed_ = true;
}

const QImage& CSurfacePresenter::CaptionImage(const std::string& text) {
  if (text == captionImageText_ && !captionImage_.isNull()) return captionImage_;
  const QString s = QString::fromLatin1(text.c_str());
  const QFontMetrics metrics(font_);
  QImage image(metrics.horizontalAdvance(s) + 4, metrics.height() + 2,
               QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    DrawOutlinedText(p, 1, 1, s);
  }
  captionImage_ = std::move(image);
  captionImageText_ = text;
  return captionImage_;
}

void CSurfacePresenter::DrawOutlinedText(QPainter& painter, int x, int y, const QString& text) {
  painter.setFont(font_);
  painter.setRenderHint(QPainter::TextAntialiasing);
  // Text is placed by the top of its cell, as the design's coordinates mean.
  const int baseline = y + fontAscent_;
  painter.setPen(Qt::black);
  for (const QPoint d : {QPoint(-1, -1), QPoint(-1, 1), QPoint(1, -1), QPoint(1, 1)}) {
    painter.drawText(x + d.x(), baseline + d.y(), text);
  }
  painter.setPen(Qt::white);
  painter.drawText(x, baseline, text);
}

void CSurfacePresenter::PresentLocked() {
  if (!ready_ || !FitsSurface(target_) || !composed_) return;
  if (copyWhole_) {
    std::memcpy(screen_.bits(), composition_.constBits(),
                static_cast<std::size_t>(composition_.sizeInBytes()));
    copyWhole_ = false;
  } else {
    std::swap(screen_, composition_);
  }
  composed_ = false;
}

void CSurfacePresenter::Present() {
  QPointer<QWidget> window;
  {
    std::lock_guard lock(mutex_);
    if (!ready_) return;
    PresentLocked();
    window = window_;
  }
  // Queued even on the GUI thread: presenting never paints synchronously.
  if (window && QCoreApplication::instance()) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [window] {
          if (window) window->update();
        },
        Qt::QueuedConnection);
  }
}

void CSurfacePresenter::Paint(QPainter& painter, const QRect& area) {
  std::lock_guard lock(mutex_);
  const QRect surface(0, 0, kSurfaceWidth, kSurfaceHeight);
  if (ready_) {
    PresentLocked();
    painter.drawImage(area & surface, screen_, area & surface);
  } else {
    painter.fillRect(area & surface, Qt::black);
  }
  // The window's border colour, beyond the surface.
  const QRegion rest = QRegion(area).subtracted(QRegion(surface));
  for (const QRect& r : rest) painter.fillRect(r, Qt::black);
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
  if (!(target_ == *rect)) copyWhole_ = true;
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

QImage CSurfacePresenter::CompositionImage() const {
  std::lock_guard lock(mutex_);
  // The last picture composed, presented or not.
  return (composed_ ? composition_ : screen_).copy();
}

QImage CSurfacePresenter::ScreenImage() const {
  std::lock_guard lock(mutex_);
  return screen_.copy();
}

std::string CSurfacePresenter::LastCaption() const {
  std::lock_guard lock(mutex_);
  return caption_;
}

}  // namespace korvelle
