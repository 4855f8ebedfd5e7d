/*
 * Scales the capture into the page's printable area while keeping its aspect ratio, with 64-bit
 * products taken before dividing.
 */
#include "tiledeck/print_fit.h"

#include <cstdint>

namespace korvelle::tiledeck {

PrintFit FitPrintedPicture(int w, int h, int pageWidth, int pageHeight) {
  const std::int64_t pw = pageWidth - 40, ph = pageHeight - 120;
  if (w <= 0 || h <= 0 || pw <= 0 || ph <= 0) return {QRect(), kHeaderTall};
  // For example, 800x600 on a 4000x3000 page gives an area of 3960x2880; fw is 3840 and fits, so
  // the result is 3840x2880.
  const std::int64_t fw = std::int64_t{w} * ph / h;
  if (fw > pw) {
    return {QRect(kPictureX, kPictureY, static_cast<int>(pw),
                  static_cast<int>(std::int64_t{h} * pw / w)),
            kHeaderWide};
  }
  return {QRect(kPictureX, kPictureY, static_cast<int>(fw), static_cast<int>(ph)), kHeaderTall};
}

}  // namespace korvelle::tiledeck
