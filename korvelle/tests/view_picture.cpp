#include "korvelle/tests/view_picture.h"

#include <QRect>

namespace korvelle::testing {
namespace {

// The bounding box of what is not black inside the view's one-pixel frame (the picture).
QRect PictureRect(const QImage& image) {
  QRect box;
  for (int y = 2; y < image.height() - 2; ++y) {
    for (int x = 2; x < image.width() - 2; ++x) {
      if (qGray(image.pixel(x, y)) > 24) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

}  // namespace

std::optional<mediagen::FrameIdentity> FrameInView(const QImage& view) {
  const QImage screen = view.convertToFormat(QImage::Format_BGR888);
  const QRect box = PictureRect(screen);
  if (box.isEmpty()) return std::nullopt;
  const QImage picture = screen.copy(box);
  return mediagen::ReadFrameIdentity(picture.constBits(), picture.width(), picture.height(),
                                     picture.bytesPerLine(), false);
}

}  // namespace korvelle::testing
