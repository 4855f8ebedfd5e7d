#pragma once
// A font of the calendar's drawing with its text colour.
#include <QColor>
#include <QFont>
#include <QString>

namespace daygrid {

struct FontStyle {
  // bold: 1 gives weight 700, any other value weight 100 (the regular face where no thin
  // one is installed).
  FontStyle(const QString& face, int height, int bold, int italic, int underline,
            const QColor& colour);

  QFont font;
  QColor colour;
};

}  // namespace daygrid
