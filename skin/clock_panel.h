#pragma once
// CClockPanel: the main window's clock, 188 x 82, showing the local date with the weekday,
// AM or PM, hours and minutes in large figures and the seconds over bitmap 330.
//
// The panel has no timer of its own: the owner writes the current local time into
// shownTime every second and calls update().
#include <QFont>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <ctime>

namespace korvelle {

class CClockPanel : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 188;
  static constexpr int kHeight = 82;

  // The four texts the panel draws for a time.
  struct Texts {
    QString date;          // "2002.03.15.FRI"
    QString amPm;          // "AM" or "PM"
    QString seconds;       // ".09"
    QString hoursMinutes;  // "12:00", the hour on the 12-hour dial
  };

  // Fills shownTime with the current local time; loads the background and the fonts.
  explicit CClockPanel(QWidget* parent = nullptr);

  static Texts FormatTexts(const std::tm& time);

  // The time shown at the next paint (a broken-down local time as localtime gives it).
  std::tm shownTime{};

  QSize sizeHint() const override { return QSize(kWidth, kHeight); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap background_;
  QFont dateFont_;
  QFont smallFont_;
  QFont largeFont_;
};

}  // namespace korvelle
