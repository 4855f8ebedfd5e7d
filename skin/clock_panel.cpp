/*
 * Draws the main window's clock. FormatTexts builds four texts from shownTime, and paintEvent
 * draws them over the background bitmap. Each text is drawn twice through one lambda: a dark
 * shadow copy first, then the coloured copy over it. The constructor seeds shownTime, so every
 * paint has a time to format; after that the panel shows whatever the owner last stored there.
 */
#include "skin/clock_panel.h"

#include <QPainter>

#include "skin/gdi_font.h"
#include "skin/gdi_text.h"
#include "skin/skin_bitmaps.h"

namespace korvelle {
namespace {

constexpr int kBackgroundBitmap = 330;
const QColor kShadow(50, 50, 50);
const QColor kDateColour(239, 240, 190);

}  // namespace

CClockPanel::CClockPanel(QWidget* parent)
    : QWidget(parent),
      background_(LoadSkinBitmap(kBackgroundBitmap)),
      dateFont_(MakeGdiFont(QStringLiteral("Arial"), 21, 700)),
      smallFont_(MakeGdiFont(QStringLiteral("Verdana"), 21, 700)),
      largeFont_(MakeGdiFont(QStringLiteral("Verdana"), 30, 700)) {
  const std::time_t now = std::time(nullptr);
  // localtime_r fills shownTime with the local time now, so a paint before the owner's first write
  // shows a real time and not the zeroed tm.
  localtime_r(&now, &shownTime);
  // The bitmap covers the whole panel: nothing underneath needs drawing.
  if (!background_.isNull()) setAttribute(Qt::WA_OpaquePaintEvent);
}

CClockPanel::Texts CClockPanel::FormatTexts(const std::tm& t) {
  static const char* const kWeekdays[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
  Texts texts;
  texts.date = QString::asprintf("%04d.%02d.%02d.", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  // A weekday outside 0 to 6 only drops the suffix instead of indexing past the table. For
  // example, tm_year 102, tm_mon 2, tm_mday 15 and tm_wday 5 give "2002.03.15.FRI".
  if (t.tm_wday >= 0 && t.tm_wday <= 6) texts.date += QLatin1String(kWeekdays[t.tm_wday]);
  texts.amPm = t.tm_hour >= 12 ? QStringLiteral("PM") : QStringLiteral("AM");
  texts.seconds = QString::asprintf(".%02d", t.tm_sec);
  // 0 to 12 as they are (midnight 00 AM, noon 12 PM), 13 to 23 on the 12-hour dial.
  const int hour = t.tm_hour > 12 ? t.tm_hour % 12 : t.tm_hour;
  texts.hoursMinutes = QString::asprintf("%02d:%02d", hour, t.tm_min);
  return texts;
}

void CClockPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!background_.isNull()) p.drawPixmap(0, 0, background_);
  const Texts texts = FormatTexts(shownTime);
  // The shadow is drawn first so the coloured text lies on top. GdiTextOut takes each point as the
  // top-left corner of the text's cell.
  auto draw = [&p](const QFont& font, const QString& text, QPoint at, QPoint shadow,
                   const QColor& colour) {
    p.setFont(font);
    p.setPen(kShadow);
    GdiTextOut(p, shadow.x(), shadow.y(), text);
    p.setPen(colour);
    GdiTextOut(p, at.x(), at.y(), text);
  };
  draw(dateFont_, texts.date, {24, 16}, {26, 18}, kDateColour);
  draw(smallFont_, texts.amPm, {23, 48}, {25, 50}, Qt::white);
  draw(smallFont_, texts.seconds, {134, 50}, {136, 50}, Qt::white);
  draw(largeFont_, texts.hoursMinutes, {56, 41}, {58, 43}, Qt::white);
}

}  // namespace korvelle
