/*
 * Builds and draws the caption laid over each exported frame. Text formats the channel and the UTC
 * time, and Render paints that text once, with its outline, onto a transparent ARGB image that is
 * cached along with the text. Draw reuses the cached image until the text changes, then copies its
 * opaque pixels into a 24-bit B, G, R picture.
 */
#include "stillcast/frame_caption.h"

#include <QFontMetrics>
#include <QPainter>
#include <ctime>

namespace korvelle::stillcast {

void DrawOutlinedText(QPainter& painter, int x, int y, const QString& text) {
  // drawText takes the baseline as its y, so the ascent turns the top of the text cell into the
  // baseline.
  const int baseline = QFontMetrics(painter.font()).ascent();
  painter.setPen(Qt::black);
  for (const auto& [dx, dy] : {std::pair{-1, -1}, {-1, 1}, {1, -1}, {1, 1}}) {
    painter.drawText(x + dx, y + dy + baseline, text);
  }
  painter.setPen(Qt::white);
  painter.drawText(x, y + baseline, text);
}

FrameCaption::FrameCaption() : font_(QStringLiteral("Liberation Mono")) {
  font_.setStyleHint(QFont::Monospace, QFont::NoAntialias);
  font_.setFixedPitch(true);
  font_.setBold(true);
  font_.setPixelSize(14);  // a text cell about 16 pixels high
}

QString FrameCaption::Text(std::int32_t channel, std::int32_t time) {
  const std::time_t seconds = time;
  std::tm parts{};
  // gmtime_r breaks the time down as UTC, so the caption does not depend on the local time zone;
  // for example, a time of 0 gives 1970-01-01 00:00:00.
  gmtime_r(&seconds, &parts);
  // Channels count from 0 in the code but from 1 in the caption, so channel 0 shows as "Ch[1]".
  return QString::asprintf("Ch[%d] : %04d-%02d-%02d %02d:%02d:%02d", channel + 1,
                           parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                           parts.tm_min, parts.tm_sec);
}

// The caption changes once a second at most, so it is drawn once onto transparency and then
// laid over every frame of that second.
void FrameCaption::Render(const QString& text) {
  const QFontMetrics metrics(font_);
  // Two extra pixels in each direction leave room for the outline, which is drawn one pixel to
  // each side of the text at (1, 1).
  const int width = metrics.horizontalAdvance(text) + 2;
  const int height = metrics.height() + 2;
  rendered_ = QImage(width, height, QImage::Format_ARGB32);
  rendered_.fill(Qt::transparent);
  QPainter painter(&rendered_);
  painter.setRenderHint(QPainter::TextAntialiasing, false);
  painter.setFont(font_);
  DrawOutlinedText(painter, 1, 1, text);
  painter.end();
  renderedText_ = text;
}

void FrameCaption::Draw(std::uint8_t* picture, int width, int height, std::size_t stride,
                        const QString& text) {
  // The isNull test covers the first call, where an empty text would otherwise match the empty
  // renderedText_ and nothing would be rendered.
  if (text != renderedText_ || rendered_.isNull()) Render(text);
  // The image's text starts one pixel in from its corner, so placing the image at (kLeft - 1, kTop
  // - 1) puts the text cell at (kLeft, kTop).
  const int left = kLeft - 1;
  const int top = kTop - 1;
  for (int y = 0; y < rendered_.height() && top + y < height; ++y) {
    const auto* from = reinterpret_cast<const QRgb*>(rendered_.constScanLine(y));
    std::uint8_t* row = picture + static_cast<std::size_t>(top + y) * stride;
    for (int x = 0; x < rendered_.width() && left + x < width; ++x) {
      const QRgb pixel = from[x];
      // Without antialiasing, each pixel is either fully drawn or left transparent; only drawn
      // pixels are copied, and they are written opaque with no blending.
      if (qAlpha(pixel) < 128) continue;
      std::uint8_t* to = row + static_cast<std::size_t>(left + x) * 3;
      // A QRgb holds A, R, G, B in one word, while the picture stores 3 bytes per pixel in B, G, R
      // order.
      to[0] = static_cast<std::uint8_t>(qBlue(pixel));
      to[1] = static_cast<std::uint8_t>(qGreen(pixel));
      to[2] = static_cast<std::uint8_t>(qRed(pixel));
    }
  }
}

}  // namespace korvelle::stillcast
