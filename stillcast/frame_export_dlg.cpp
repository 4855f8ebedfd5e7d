/*
 * Runs the export dialog: it builds the controls from template rectangles, fills them in
 * Initialise, and in Interval mode hands an ExportJob to the export engine's thread. Each export
 * gets a Session with its own serial number, and listening_ names the one serial whose reports
 * still count. STOP, the end report and the destructor all set listening_ to 0 before joining the
 * engine. The exporting_ flag blocks OK, Esc, closing and a second export until EnterIdle clears
 * it. The folder picker and the message boxes go through replaceable functions.
 */
#include "stillcast/frame_export_dlg.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <cmath>

#include "common/export_folders.h"
#include "platform/regular_file.h"
#include "skin/gdi_font.h"
#include "skin/skin_bitmaps.h"
#include "stillcast/compact_combo_style.h"
#include "stillcast/export_button.h"
#include "stillcast/export_reporter.h"
#include "stillcast/queued_export_reporter.h"

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitStillcastBitmaps() { Q_INIT_RESOURCE(stillcast_bitmaps); }

namespace korvelle::stillcast {
namespace {

// Used for the palette, the background of the folder edits, and the fill used when the background
// bitmap is missing.
const QColor kBackground(235, 235, 235);
// Through DialogRect, 220 by 175 units give a 385 by 350 pixel window (220 × 1.75 = 385, 175 × 2 =
// 350).
constexpr int kWidthUnits = 220;
constexpr int kHeightUnits = 175;
// The part of bitmap 210 stretched over the client area.
const QRect kBackgroundSource(1, 1, 440, 349);

// Shown both when the interval check finds no data and when an export ends with no frame written
// or failed.
const char* const kNoBackupData = "There are no backup data";

std::optional<std::string> PickFolderWithDialog(QWidget*) {
  // No owner: the owner is disabled while the browser runs, and a disabled owner would
  // disable its child windows too.
  const QString folder = QFileDialog::getExistingDirectory(
      nullptr, QStringLiteral("Select Directory"), QString(), QFileDialog::ShowDirsOnly);
  // An empty result from the directory dialog means the user cancelled.
  if (folder.isEmpty()) return std::nullopt;
  return folder.toStdString();
}

void ShowMessageBox(QWidget* owner, const QString& text, const QString& caption) {
  QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, owner);
  box.exec();
}

}  // namespace

// One export's receiver: its reports count only while the dialog listens to that export. The
// queued calls are bound to `context`, so reports still queued when the session goes (after
// the thread has been joined) are dropped.
class CFrameExportDlg::Session final : public ExportReporter {
 public:
  // context_ is declared before queued_, so it already exists when queued_ takes its address in
  // this initializer list.
  Session(CFrameExportDlg* dialog, int serial, std::string folder)
      : dialog_(dialog), serial_(serial), folder_(std::move(folder)), queued_(&context_, this) {}

  ExportReporter* Queued() { return &queued_; }

  // The progress and status reports of a stopped or superseded export fall through these Listened
  // tests and do nothing.
  void SetRange(int low, int high) override {
    if (Listened()) dialog_->progress_->setRange(low, high);
  }
  void SetPosition(int position) override {
    if (Listened()) dialog_->progress_->setValue(position);
  }
  void SetStatusText(const std::string& text) override {
    if (Listened()) dialog_->status_->setText(QString::fromStdString(text));
  }
  // The end report is passed on without a Listened test; OnExportDone compares the serial itself,
  // so it can still join the engine and go idle.
  void ExportDone(int framesWritten, int framesFailed) override {
    dialog_->OnExportDone(serial_, framesWritten, framesFailed, folder_);
  }

 private:
  // Serials start at 1, so the value 0 that listening_ takes after a stop or an end never matches
  // any session.
  bool Listened() const { return dialog_->listening_ == serial_; }

  CFrameExportDlg* dialog_;
  int serial_;
  std::string folder_;  // this export's, whatever the dialog chooses meanwhile
  // Destroying the session destroys context_, which drops any queued reports of this export that
  // have not run yet.
  QObject context_;
  QueuedExportReporter queued_;
};

CFrameExportDlg::CFrameExportDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      picker_(&PickFolderWithDialog),
      shower_(&ShowMessageBox),
      comboStyle_(std::make_unique<CompactComboStyle>()) {
  // The function-local static makes the resource registration run once per process, before the
  // first dialog loads its bitmaps.
  static const bool resources = (InitStillcastBitmaps(), true);
  (void)resources;
  setModal(true);
  setWindowTitle(QString());
  setFont(MakeGdiFont(QStringLiteral("Tahoma"), -13));  // 10 points at 96 dpi
  QPalette pal = palette();
  pal.setColor(QPalette::Window, kBackground);
  pal.setColor(QPalette::WindowText, Qt::black);
  pal.setColor(QPalette::Text, Qt::black);
  pal.setColor(QPalette::ButtonText, Qt::black);
  setPalette(pal);
  CreateControls();
}

CFrameExportDlg::~CFrameExportDlg() {
  // The stop flag ends a running export early and listening_ = 0 silences it; the join waits for
  // the thread before the session it reports through is destroyed.
  stopFlag_.store(1);
  listening_ = 0;
  engine_.Join();
  // The lists go before the style they borrow.
  qDeleteAll(findChildren<QComboBox*>());
}

QRect CFrameExportDlg::DialogRect(int left, int top, int right, int bottom) {
  // Rounding example: 7 units become lround(12.25) = 12 pixels. The right and bottom edges are
  // exclusive: DialogRect(180, 30, 188, 42) spans x from 315 to 328 and y from 60 to 83.
  const auto x = [](int units) { return static_cast<int>(std::lround(units * 1.75)); };
  return QRect(QPoint(x(left), top * 2), QPoint(x(right) - 1, bottom * 2 - 1));
}

void CFrameExportDlg::SetBackupFile(const std::string& path, const SpanFile& span) {
  backupPath_ = path;
  span_ = span;
}

void CFrameExportDlg::SetExportParameters(std::int32_t dvrType, std::int32_t channel,
                                          const DialogDate& date) {
  dvrType_ = dvrType;
  channel_ = channel;
  date_ = date;
}

// Returns null for an id that CreateControls did not register; the callers cast the result without
// a test, so every id they pass must be registered there.
QWidget* CFrameExportDlg::Control(int id) const {
  const auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}

void CFrameExportDlg::CreateControls() {
  // Template rectangles (left, top, width, height in dialog units).
  const auto place = [this](QWidget* w, int id, int x, int y, int cx, int cy) {
    w->setGeometry(DialogRect(x, y, x + cx, y + cy));
    if (id != 0) controls_[id] = w;
  };
  const auto label = [&](const QString& text, int x, int y, int cx, int cy,
                         Qt::Alignment align = Qt::AlignRight) {
    // A static control wraps at blanks, so trailing blanks never push right-aligned text out.
    auto* l = new QLabel(align == Qt::AlignRight ? text.trimmed() : text, this);
    l->setAlignment(align | Qt::AlignVCenter);
    // With autofill on, the control paints its palette's Window colour over the stretched
    // background bitmap.
    l->setAutoFillBackground(true);
    place(l, 0, x, y, cx, cy);
    return l;
  };
  const auto edgeLabel = [&](int id, int x, int y, int cx, int cy) {
    auto* l = new QLabel(this);
    l->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    l->setAutoFillBackground(true);
    l->setIndent(3);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    place(l, id, x, y, cx, cy);
    return l;
  };
  const auto folderEdit = [&](int id, int x, int y, int cx, int cy) {
    auto* e = new QLineEdit(this);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::ClickFocus);
    QPalette pal = e->palette();
    pal.setColor(QPalette::Base, kBackground);
    e->setPalette(pal);
    e->setTextMargins(1, 0, 1, 0);
    place(e, id, x, y, cx, cy);
  };
  const auto combo = [&](int id, int x, int y) {
    auto* c = new QComboBox(this);
    // The style is borrowed from comboStyle_, which is why the destructor deletes the combo boxes
    // before that member is destroyed.
    c->setStyle(comboStyle_.get());
    c->setMaxVisibleItems(12);
    place(c, id, x, y, 22, 12);
  };
  // Unlike place, this takes corner coordinates; its clicks are routed through OnCommand by id.
  const auto browse = [&](int id, int left, int top, int right, int bottom) {
    auto* b = new QPushButton(QStringLiteral("..."), this);
    b->setAutoDefault(false);
    b->setGeometry(DialogRect(left, top, right, bottom));
    controls_[id] = b;
    connect(b, &QPushButton::clicked, this, [this, id] { OnCommand(id); });
  };

  // Both radio buttons have the dialog as their parent, so Qt's auto-exclusivity keeps exactly one
  // of them checked once either has been checked.
  currentFrame_ = new QRadioButton(QStringLiteral("Current Frame"), this);
  currentFrame_->setAutoFillBackground(true);
  place(currentFrame_, kIdCurrentFrame, 7, 17, 62, 10);
  label(QStringLiteral("Output"), 39, 31, 24, 8);
  folderEdit(kIdFrameFolder, 69, 30, 112, 12);
  browse(kIdBrowseFrame, 180, 30, 188, 42);

  interval_ = new QRadioButton(QStringLiteral("Interval"), this);
  interval_->setAutoFillBackground(true);
  place(interval_, kIdInterval, 7, 45, 41, 10);
  label(QStringLiteral("Camera Index "), 15, 58, 49, 8);
  edgeLabel(kIdChannel, 69, 55, 118, 10);
  label(QStringLiteral("Date             "), 47, 67, 17, 8);
  edgeLabel(kIdDate, 69, 66, 118, 10);
  label(QStringLiteral("Output"), 39, 82, 24, 8);
  folderEdit(kIdExportFolder, 69, 81, 112, 12);
  browse(kIdBrowseExport, 180, 81, 188, 94);

  label(QStringLiteral("Start Time"), 30, 99, 36, 8);
  combo(kIdStartHour, 70, 96);
  combo(kIdStartMinute, 104, 96);
  combo(kIdStartSecond, 138, 96);
  label(QStringLiteral("h"), 93, 99, 8, 8, Qt::AlignLeft);
  label(QStringLiteral("m"), 126, 98, 8, 8, Qt::AlignLeft);
  label(QStringLiteral("s"), 161, 99, 8, 8, Qt::AlignLeft);
  label(QStringLiteral("End Time"), 33, 111, 32, 8);
  combo(kIdEndHour, 70, 110);
  combo(kIdEndMinute, 104, 110);
  combo(kIdEndSecond, 138, 110);
  label(QStringLiteral("h"), 93, 111, 8, 8, Qt::AlignLeft);
  label(QStringLiteral("m"), 126, 111, 8, 8, Qt::AlignLeft);
  label(QStringLiteral("s"), 161, 111, 8, 8, Qt::AlignLeft);

  label(QStringLiteral("Status"), 31, 130, 22, 8);
  progress_ = new QProgressBar(this);
  progress_->setRange(0, 100);
  progress_->setValue(0);
  progress_->setTextVisible(false);
  place(progress_, kIdProgress, 55, 128, 112, 12);
  // Shows text sent by the running export, or one of "Stopped!", "Complete!" or "Failed!".
  status_ = edgeLabel(kIdStatus, 167, 128, 36, 12);
  status_->setAlignment(Qt::AlignCenter);

  // The three bitmap buttons, at their places from the start.
  const auto button = [&](CExportButton*& b, int id, int reported, int normal, int pressed,
                          int hover, int disabled, QRect rect) {
    b = new CExportButton(this);
    b->SetBitmaps(QStringLiteral("stillcast"), normal, pressed, hover, disabled);
    b->SetReportedId(reported);
    b->setGeometry(rect);
    controls_[id] = b;
  };
  button(ok_, kIdOk, 0, 242, 241, 239, 240, DialogRect(30, 145, 73, 163));
  // Only STOP reports its own id, through the Command signal and OnCommand; OK and Cancel report 0
  // and are wired through clicked.
  button(stop_, kIdStop, kIdStop, 218, 217, 215, 216, DialogRect(90, 145, 132, 163));
  button(cancel_, kIdCancel, 0, 238, 237, 235, 236, DialogRect(150, 145, 193, 163));
  connect(ok_, &QAbstractButton::clicked, this, [this] { OnExportOk(); });
  connect(cancel_, &QAbstractButton::clicked, this, [this] { reject(); });
  connect(stop_, &CExportButton::Command, this, [this](int id) { OnCommand(id); });

  // The enabled controls follow whichever radio button is checked, however it got checked.
  connect(interval_, &QRadioButton::toggled, this, [this] { FollowCheckedMode(); });
}

void CFrameExportDlg::FillTimeCombos() {
  // Each item's index equals its value, so the indexes set below select 0:00:00 as the start and
  // 23:59:59 as the end, which covers the whole day.
  for (const int id : {kIdStartHour, kIdEndHour}) {
    auto* c = static_cast<QComboBox*>(Control(id));
    for (int i = 0; i <= 23; ++i) c->addItem(QString::number(i));
  }
  for (const int id : {kIdStartMinute, kIdStartSecond, kIdEndMinute, kIdEndSecond}) {
    auto* c = static_cast<QComboBox*>(Control(id));
    for (int i = 0; i <= 59; ++i) c->addItem(QString::number(i));
  }
  for (const int id : {kIdStartHour, kIdStartMinute, kIdStartSecond})
    static_cast<QComboBox*>(Control(id))->setCurrentIndex(0);
  static_cast<QComboBox*>(Control(kIdEndHour))->setCurrentIndex(23);
  static_cast<QComboBox*>(Control(kIdEndMinute))->setCurrentIndex(59);
  static_cast<QComboBox*>(Control(kIdEndSecond))->setCurrentIndex(59);
}

void CFrameExportDlg::Initialise() {
  background_ = LoadModuleBitmap(QStringLiteral("stillcast"), 210);

  // This gives 385 by 350 pixels; with no owner and no screen, the rectangle to centre on stays
  // empty.
  const QSize size = DialogRect(0, 0, kWidthUnits, kHeightUnits).size();
  QRect around;
  if (QWidget* owner = parentWidget()) {
    around = owner->window()->frameGeometry();
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    around = screen->geometry();
  }
  setFixedSize(size);
  // Since a QRect's right edge is left + width - 1, this works out to left + (width - size) / 2.
  // For example, a screen spanning 0 to 1919 puts the dialog at x = (0 + 1919 + 1 - 385) / 2 =
  // 767.
  move((around.left() + around.right() + 1 - size.width()) / 2,
       (around.top() + around.bottom() + 1 - size.height()) / 2);
  QPainterPath shape;
  // The mask is a rectangle inset by 3 pixels with corners of radius 10, which cuts the corners
  // off the frameless window.
  shape.addRoundedRect(QRectF(3, 3, size.width() - 6, size.height() - 6), 10, 10);
  setMask(QRegion(shape.toFillPolygon().toPolygon()));

  static_cast<QLabel*>(Control(kIdDate))
      ->setText(QString::asprintf("%04d.%02d.%02d", date_.Year, date_.Month, date_.Day));
  // Numbered from 1, like the caption on the exported frames.
  static_cast<QLabel*>(Control(kIdChannel))->setText(QString::asprintf("%d", channel_ + 1));
  FillTimeCombos();

  exportFolder_ = ReadExportFolder(kConvertFilePositionKey);
  frameFolder_ = ReadExportFolder(kConvertCurFramePositionKey);
  static_cast<QLineEdit*>(Control(kIdExportFolder))->setText(QString::fromStdString(exportFolder_));
  static_cast<QLineEdit*>(Control(kIdFrameFolder))->setText(QString::fromStdString(frameFolder_));

  // FollowCheckedMode is also called directly, because setChecked emits toggled only when the
  // check state actually changes.
  interval_->setChecked(true);
  FollowCheckedMode();
  EnterIdle();
}

void CFrameExportDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (background_.isNull()) {
    p.fillRect(rect(), kBackground);
    return;
  }
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);
  // Stretches the 440 by 349 source area over the whole 385 by 350 client area, with smoothing.
  p.drawPixmap(rect(), background_, kBackgroundSource);
}

// Any point of the dialog drags it.
void CFrameExportDlg::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    dragging_ = true;
    // The offset between the cursor and the window's corner is kept so the window does not jump to
    // the cursor while it is dragged.
    dragOffset_ = event->globalPosition().toPoint() - pos();
  }
  QDialog::mousePressEvent(event);
}

void CFrameExportDlg::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_ && (event->buttons() & Qt::LeftButton))
    move(event->globalPosition().toPoint() - dragOffset_);
  QDialog::mouseMoveEvent(event);
}

void CFrameExportDlg::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragging_ = false;
  QDialog::mouseReleaseEvent(event);
}

// Enter goes straight to OnExportOk rather than to a default button; Esc goes through reject,
// which does nothing while an export runs.
void CFrameExportDlg::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      OnExportOk();
      event->accept();
      return;
    case Qt::Key_Escape:
      reject();
      event->accept();
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

void CFrameExportDlg::closeEvent(QCloseEvent* event) {
  // Ignoring the close keeps the dialog, and the controls the session reports into, alive until
  // the export has ended.
  if (exporting_) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void CFrameExportDlg::reject() {
  if (exporting_) return;
  done(kResultCancel);
}

void CFrameExportDlg::OnExportOk() {
  if (exporting_) return;
  // Current Frame mode only confirms; the caller receives result 1 and starts no export here.
  if (!interval_->isChecked()) {
    done(kResultCurrentFrame);
    return;
  }
  // The buttons switch to the running state before StartExport, and any refusal (an invalid
  // interval or an engine that fails to start) returns through EnterIdle.
  ok_->setEnabled(false);
  cancel_->setEnabled(false);
  stop_->setEnabled(true);
  if (!StartExport()) EnterIdle();
}

void CFrameExportDlg::OnCommand(int id) {
  switch (id) {
    case kIdBrowseExport:
      OnBrowseFolder(true);
      break;
    case kIdBrowseFrame:
      OnBrowseFolder(false);
      break;
    case kIdStop:
      OnExportStop();
      break;
    default:
      break;
  }
}

std::int64_t CFrameExportDlg::ListTime(int hourId, int minuteId, int secondId) const {
  const auto value = [this](int id) {
    // At most nine characters are parsed; the items hold plain numbers, so the text "23" gives 23.
    return DecimalValue(static_cast<QComboBox*>(Control(id))->currentText().left(9).toStdString());
  };
  return DialogTimeToSeconds(date_, value(hourId), value(minuteId), value(secondId));
}

void CFrameExportDlg::ShowMessage(const QString& text) {
  // The caption is always "Error"; shower_ defaults to a real message box but can be replaced.
  shower_(this, text, QStringLiteral("Error"));
}

bool CFrameExportDlg::StartExport() {
  const ExportInterval interval =
      CheckExportInterval(ListTime(kIdStartHour, kIdStartMinute, kIdStartSecond),
                          ListTime(kIdEndHour, kIdEndMinute, kIdEndSecond), span_);
  switch (interval.Result) {
    case ExportInterval::Outcome::EndNotLater:
      ShowMessage(QStringLiteral("End Time must be later than StartTime"));
      return false;
    case ExportInterval::Outcome::NoBackupData:
      ShowMessage(QString::fromLatin1(kNoBackupData));
      return false;
    case ExportInterval::Outcome::Export:
      break;
  }
  engine_.Join();  // an earlier export has ended
  // Its session may still be on the stack (a new export started from inside its end
  // report's message box), so it goes one export later.
  retired_ = std::move(session_);
  // The previous stop or end left the flag at 1, and it must be cleared or the new export would
  // stop at once.
  stopFlag_.store(0);
  // ++serial_ gives each export a new serial starting at 1; the session keeps its own copy of the
  // export folder for the end message.
  session_ = std::make_unique<Session>(this, ++serial_, exportFolder_);
  // Listening starts before the engine does, so the very first reports are counted.
  listening_ = serial_;
  ExportJob job;
  // An open that fails makes an export without data, reported as such.
  job.FileDescriptor = OpenRegularFile(backupPath_);
  job.Start = interval.Start;
  job.End = interval.End;
  job.Channel = channel_;
  job.DvrType = dvrType_;
  job.Reporter = session_->Queued();
  job.StopFlag = &stopFlag_;
  job.ExportFolder = exportFolder_;
  job.FramePause = framePause_;
  // If the engine does not start, the descriptor is closed here and listening stops; the new
  // session stays in session_, unused.
  if (!engine_.Start(job)) {
    if (job.FileDescriptor >= 0) ::close(job.FileDescriptor);
    listening_ = 0;
    return false;
  }
  exporting_ = true;
  return true;
}

void CFrameExportDlg::OnExportStop() {
  if (!exporting_) return;
  listening_ = 0;  // nothing this export still sends counts
  stopFlag_.store(1);
  // Join blocks the GUI thread until the export thread sees the flag and ends; only after that can
  // the session it reports through be destroyed.
  engine_.Join();
  session_.reset();
  status_->setText(QStringLiteral("Stopped!"));
  EnterIdle();
}

void CFrameExportDlg::OnExportDone(int serial, int framesWritten, int framesFailed,
                                   const std::string& folder) {
  // Drops the end report of an export that was stopped, or that is no longer the one being
  // listened to.
  if (serial != listening_) return;
  listening_ = 0;
  // The thread is already finishing, so raising the flag and joining only waits for its last steps
  // after this report.
  stopFlag_.store(1);
  engine_.Join();  // the end report is the thread's last act
  // The dialog goes idle before any message box runs its own event loop, so the controls are
  // already in their idle state while the box is open.
  EnterIdle();
  if (framesFailed > 0) {
    // Files that are not there must never look saved.
    status_->setText(QStringLiteral("Failed!"));
    // For example, 3 frames written and 2 failed give "2 of 5 frames could not be written into"
    // followed by the folder; a total of one uses the singular "frame".
    const int frames = framesWritten + framesFailed;
    ShowMessage(QStringLiteral("%1 of %2 %3 could not be written into %4")
                    .arg(framesFailed)
                    .arg(frames)
                    .arg(frames == 1 ? QStringLiteral("frame") : QStringLiteral("frames"))
                    .arg(QString::fromStdString(folder)));
  } else if (framesWritten > 0) {
    status_->setText(QStringLiteral("Complete!"));
  } else {
    // Nothing was written and nothing failed, so the export found no frames; the status keeps the
    // last text that was reported.
    ShowMessage(QString::fromLatin1(kNoBackupData));
  }
}

void CFrameExportDlg::EnterIdle() {
  exporting_ = false;
  ok_->setEnabled(true);
  cancel_->setEnabled(true);
  stop_->setEnabled(false);
}

void CFrameExportDlg::FollowCheckedMode() {
  const bool interval = interval_->isChecked();
  // Interval mode enables the export browse button and the six time lists; Current Frame mode
  // enables only the frame browse button, and the read-only folder edits stay as they are.
  for (const int id : {kIdBrowseExport, kIdStartHour, kIdStartMinute, kIdStartSecond, kIdEndHour,
                       kIdEndMinute, kIdEndSecond})
    Control(id)->setEnabled(interval);
  Control(kIdBrowseFrame)->setEnabled(!interval);
}

void CFrameExportDlg::OnBrowseFolder(bool exportFolder) {
  // The dialog stays disabled while the picker runs; afterwards it is re-enabled, activated and
  // raised so it comes back in front of other windows.
  setEnabled(false);
  const std::optional<std::string> folder = picker_(this);
  // A cancel or an empty answer keeps the old folder; a chosen folder is stored in the member,
  // saved under its own key and shown in its edit.
  if (folder && !folder->empty()) {
    (exportFolder ? exportFolder_ : frameFolder_) = *folder;
    WriteExportFolder(exportFolder ? kConvertFilePositionKey : kConvertCurFramePositionKey, *folder);
    static_cast<QLineEdit*>(Control(exportFolder ? kIdExportFolder : kIdFrameFolder))
        ->setText(QString::fromStdString(*folder));
  }
  setEnabled(true);
  activateWindow();
  raise();
}

}  // namespace korvelle::stillcast
