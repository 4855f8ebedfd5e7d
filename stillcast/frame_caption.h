#pragma once
// The caption of an exported frame: white text with a black one-pixel outline, the top-left
// of its text cell at (10, 10), in a fixed bold font without antialiasing. Uses QPainter on
// images only, so it runs on the export thread (a QGuiApplication must exist).
#include <QFont>
#include <QImage>
#include <QString>
#include <cstdint>

class QPainter;

namespace korvelle::stillcast {

// The text in black at the four diagonal neighbours of (x, y), then in white at (x, y);
// (x, y) is the top-left of the text cell, in the painter's current font.
void DrawOutlinedText(QPainter& painter, int x, int y, const QString& text);

class FrameCaption {
 public:
  static constexpr int kLeft = 10;
  static constexpr int kTop = 10;

  FrameCaption();

  // "Ch[%d] : %04d-%02d-%02d %02d:%02d:%02d" with channel + 1 and the UTC breakdown of
  // `time`.
  static QString Text(std::int32_t channel, std::int32_t time);

  // Draws `text` into a B, G, R picture (top row first, `stride` bytes per row).
  void Draw(std::uint8_t* picture, int width, int height, std::size_t stride, const QString& text);

 private:
  void Render(const QString& text);

  QFont font_;
  QString renderedText_;
  QImage rendered_;  // the caption on transparency, its origin at (kLeft - 1, kTop - 1)
};

}  // namespace korvelle::stillcast
