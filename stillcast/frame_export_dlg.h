#pragma once
// CFrameExportDlg: the frameless modal export dialog. In Interval mode OK exports the frames of
// one channel between two times of the dialog's day as JPEG files (on the export engine's
// thread, with progress and STOP); in Current Frame mode OK only confirms (result 1). x and Esc
// end it with 2. While an export runs the dialog neither ends nor starts another export.
//
// Reports of an export arrive as queued calls through a receiver of that export alone; STOP
// stops listening to it at once, so nothing that export still sends can overwrite "Stopped!".
#include <QDialog>
#include <QPixmap>
#include <QPoint>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "stillcast/export_engine.h"
#include "stillcast/export_interval.h"
#include "stillcast/span_file.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace korvelle::stillcast {

class CExportButton;
class CompactComboStyle;

class CFrameExportDlg : public QDialog {
  Q_OBJECT

 public:
  // Control ids of the dialog's template.
  enum ControlId {
    kIdOk = 1,
    kIdCancel = 2,
    kIdExportFolder = 201,
    kIdFrameFolder = 202,
    kIdStartMinute = 203,
    kIdStartSecond = 204,
    kIdStartHour = 205,
    kIdEndHour = 206,
    kIdEndMinute = 207,
    kIdEndSecond = 208,
    kIdStop = 210,
    kIdChannel = 212,
    kIdDate = 213,
    kIdBrowseExport = 214,
    kIdBrowseFrame = 215,
    kIdProgress = 216,
    kIdStatus = 217,
    kIdInterval = 218,
    kIdCurrentFrame = 219,
  };
  // Results of exec().
  static constexpr int kResultCurrentFrame = 1;
  static constexpr int kResultCancel = 2;

  // The folder browser: the chosen folder, or nothing when the user cancels.
  using FolderPicker = std::function<std::optional<std::string>(QWidget* owner)>;
  // A message box with one OK button.
  using MessageShower =
      std::function<void(QWidget* owner, const QString& text, const QString& caption)>;

  explicit CFrameExportDlg(QWidget* parent = nullptr);
  // Stops and waits for an export that still runs.
  ~CFrameExportDlg() override;

  // Set before Initialise.
  void SetBackupFile(const std::string& path, const SpanFile& span);
  void SetExportParameters(std::int32_t dvrType, std::int32_t channel, const DialogDate& date);
  void SetFolderPicker(FolderPicker picker) { picker_ = std::move(picker); }
  void SetMessageShower(MessageShower shower) { shower_ = std::move(shower); }
  void SetFramePause(std::chrono::milliseconds pause) { framePause_ = pause; }

  // Sizes, shapes and centres the window on its parent (or the screen), fills the controls
  // and reads the two folders.
  void Initialise();

  QWidget* Control(int id) const;
  bool Exporting() const { return exporting_; }
  const std::string& ExportFolder() const { return exportFolder_; }
  const std::string& FrameFolder() const { return frameFolder_; }

  // Dialog units of the template in pixels: 1.75 a horizontal unit, 2 a vertical one.
  static QRect DialogRect(int left, int top, int right, int bottom);

  void reject() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  class Session;

  void CreateControls();
  void FillTimeCombos();
  void OnExportOk();
  void OnCommand(int id);
  bool StartExport();
  void OnExportStop();
  void OnExportDone(int serial, int framesWritten, int framesFailed, const std::string& folder);
  void OnBrowseFolder(bool exportFolder);
  void FollowCheckedMode();
  void EnterIdle();
  std::int64_t ListTime(int hourId, int minuteId, int secondId) const;
  void ShowMessage(const QString& text);

  std::map<int, QWidget*> controls_;
  CExportButton* ok_ = nullptr;
  CExportButton* cancel_ = nullptr;
  CExportButton* stop_ = nullptr;
  QRadioButton* interval_ = nullptr;
  QRadioButton* currentFrame_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* status_ = nullptr;
  QPixmap background_;

  SpanFile span_;
  DialogDate date_;
  std::int32_t channel_ = 0;
  std::string backupPath_;
  std::string exportFolder_;
  std::string frameFolder_;
  std::int32_t dvrType_ = 0;
  std::chrono::milliseconds framePause_{10};
  FolderPicker picker_;
  MessageShower shower_;
  std::unique_ptr<CompactComboStyle> comboStyle_;  // the time lists are deleted before it

  bool exporting_ = false;
  int serial_ = 0;     // of the latest export
  int listening_ = 0;  // the export whose reports count; 0: none
  std::atomic<std::int32_t> stopFlag_{0};
  std::unique_ptr<Session> retired_;  // the export before the current one
  std::unique_ptr<Session> session_;  // outlives the thread: the engine is joined first
  ExportEngine engine_;

  bool dragging_ = false;
  QPoint dragOffset_;
};

}  // namespace korvelle::stillcast
