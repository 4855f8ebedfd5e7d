#pragma once
// How the captured picture fits a printed page: the printable area is the page's device
// width less 40 by its height less 120. A capture wider than the area at full height fills
// the width; any other fills the height. The header's closing sign tells which.
#include <QRect>
#include <string>

namespace korvelle::tiledeck {

inline constexpr int kPrintDpi = 600;
inline constexpr int kHeaderX = 50;
inline constexpr int kHeaderY = 40;
inline constexpr int kPictureX = 20;
inline constexpr int kPictureY = 100;
inline constexpr const char* kDocumentName = "Korvelle";
inline constexpr const char* kHeaderWide = "< Velmora Korvelle> ";
inline constexpr const char* kHeaderTall = "< Velmora Korvelle >";

struct PrintFit {
  QRect picture;  // device pixels of the page
  std::string header;
};

// w x h: the capture; pageWidth x pageHeight: the page's device pixels. Empty picture when
// either side is not positive.
PrintFit FitPrintedPicture(int w, int h, int pageWidth, int pageHeight);

}  // namespace korvelle::tiledeck
