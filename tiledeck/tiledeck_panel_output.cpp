// The panel's print and save of what the control shows.
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <vector>

#include "common/export_folders.h"
#include "common/playback_time_block.h"
#include "common/save_bgr_as_jpeg.h"
#include "tiledeck/com_error.h"
#include "tiledeck/print_fit.h"
#include "tiledeck/saved_frame_name.h"
#include "tiledeck/tiledeck_panel.h"

namespace korvelle::tiledeck {
namespace {

constexpr int kSavedWidth = 800;
constexpr const char* kResultCaption = "Result";
constexpr const char* kFailToSave = "Fail to save";

// 24-bit B, G, R rows of `image`, bottom row first, without padding.
std::vector<std::uint8_t> BottomUpBgr(const QImage& image) {
  const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
  const int w = bgr.width(), h = bgr.height();
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(w) * 3 * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y) {
    std::copy_n(bgr.constScanLine(h - 1 - y), static_cast<std::size_t>(w) * 3,
                rows.begin() + static_cast<std::ptrdiff_t>(y) * w * 3);
  }
  return rows;
}

}  // namespace

QImage CTiledeckPanel::Capture() const {
  if (!controlWindow_) return QImage();
  QRect rect = controlWindow_->rect();
  if (services_.screenSize) {
    const QSize screen = services_.screenSize();
    if (screen.isValid()) {
      rect.setRight(std::min(rect.right(), screen.width() - 1));
      rect.setBottom(std::min(rect.bottom(), screen.height() - 1));
    }
  }
  if (rect.isEmpty()) return QImage();
  QImage image = controlWindow_->grab(rect).toImage();
  // One picture pixel per control pixel, whatever the screen's pixel ratio.
  if (image.size() != rect.size()) image = image.scaled(rect.size());
  image.setDevicePixelRatio(1);
  return image.convertToFormat(QImage::Format_RGB32);
}

int CTiledeckPanel::PrintCapture() {
  const QImage capture = Capture();
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(QString::fromLatin1(kDocumentName));
  if (!services_.choosePrinter || !services_.choosePrinter(controlWindow_, &printer)) return 1;
  // The layout's device pixels (header at (50, 40), picture at (20, 100)) are those of a
  // 600 dpi page; at a printer's finer resolution the header shrinks to a line of dust.
  printer.setResolution(kPrintDpi);
  // An empty capture begins no job at all.
  if (capture.isNull()) return 1;
  QPainter painter;
  if (!painter.begin(&printer)) return 1;
  const PrintFit fit =
      FitPrintedPicture(capture.width(), capture.height(), printer.width(), printer.height());
  if (fit.picture.isEmpty()) {
    // A page with no room for the picture: the job that began is aborted (where the printer
    // can abort) and closed, never left open.
    printer.abort();
    painter.end();
    return 1;
  }
  // The header's cell must fit the 60 device pixels between its top and the picture's.
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(kPictureY - kHeaderY - 16);
  painter.setFont(font);
  const QFontMetrics metrics(font, &printer);
  painter.setPen(Qt::black);
  painter.drawText(kHeaderX, kHeaderY + metrics.ascent(), QString::fromLatin1(fit.header.c_str()));
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(fit.picture, capture);
  if (!painter.end()) printer.abort();
  return 1;
}

void CTiledeckPanel::SaveCurrentFrame() {
  const QImage capture = Capture();
  const int h = capture.isNull() ? 0 : capture.height();
  // The capture keeps its height and is stretched or narrowed to 800 pixels.
  std::vector<std::uint8_t> pixels;
  if (h > 0) {
    pixels = BottomUpBgr(
        capture.scaled(kSavedWidth, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  }
  // The time of the picture captured, read with it: the graph plays on during the dialog.
  std::int32_t currentTime = 0;
  if (PlaybackTimeBlock* block = PlaybackTimeView()) currentTime = ReadField(block->CurrentTime);

  CMonopaneHost& view = View();
  const int channel = view.ChannelIndex();
  const std::string path = view.FilePath();
  const std::int32_t viewTime = view.TimeOffset();
  if (!stillcast_) throw ComError{E_POINTER};
  int answer = 0;
  const HRESULT hr = stillcast_->JpgConvert(path, dvrType_, channel, viewTime, &answer);
  auto tell = [&](const QString& text) {
    if (services_.messageBox) {
      services_.messageBox(controlWindow_, QString::fromLatin1(kResultCaption), text);
    }
  };
  if (FAILED(hr)) {
    tell(QString::fromLatin1(kFailToSave));
    return;
  }
  if (answer == 0) return;

  const auto time = SavedFrameTime(currentTime, viewTime);
  if (!time) {
    tell(QString::fromLatin1(kFailToSave));
    return;
  }
  const std::string folder = ReadExportFolder(kConvertCurFramePositionKey);
  const auto name = SavedFrameName(folder, channel, *time);
  if (name && h > 0 && SaveBgrAsJpeg(pixels.data(), kSavedWidth, h, *name, 1) == 1) {
    tell(QStringLiteral("Jpg file is saved : [%1]").arg(QString::fromLocal8Bit(name->c_str())));
  } else {
    tell(QString::fromLatin1(kFailToSave));
  }
}

}  // namespace korvelle::tiledeck
