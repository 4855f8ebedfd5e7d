#pragma once
// The calendar's widget: draws the shown month on the background bitmap, carries the two
// month buttons and turns the mouse into day picks. All state is the model's; the widget
// is created by the control on the host's request and may be deleted by its parent.
#include <QPixmap>
#include <QWidget>

#include "daygrid/daygrid_model.h"
#include "daygrid/font_style.h"
#include "skin/slim_button.h"

namespace daygrid {

inline constexpr int kPreviousMonthId = 1000;
inline constexpr int kNextMonthId = 1001;

class DaygridWindow : public QWidget {
  Q_OBJECT

 public:
  DaygridWindow(DaygridModel& model, QWidget* parent = nullptr);

  // Follows the model's enabled state of the two month buttons.
  void SyncButtons();

  korvelle::CSlimButton& PreviousButton() { return previous_; }
  korvelle::CSlimButton& NextButton() { return next_; }

  QSize sizeHint() const override { return {kControlWidth, kControlHeight}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void DrawCalendarTitle(QPainter& p) const;
  void DrawWeekdayRow(QPainter& p) const;
  void DrawDayGrid(QPainter& p);

  DaygridModel& model_;
  QPixmap background_;
  QColor edge_{Qt::black};
  korvelle::CSlimButton previous_;
  korvelle::CSlimButton next_;
  FontStyle titleFont_;
  FontStyle sundayFont_;
  FontStyle dayFont_;
  FontStyle recordedFont_;
};

}  // namespace daygrid
