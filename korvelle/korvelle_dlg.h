#pragma once
// CKorvelleDlg: the main window. A frameless 1024 x 768 top-level window painted from
// bitmap 321 that hosts Tiledeck (202), Hourline (204) and Daygrid (206), created by ProgID
// in that order, with the 29 skinned buttons, the clock panel, the medium list, the channel
// scroller and three read-outs.
//
// Dragging on any point of the background moves the window. The window menu of the design
// (its one item "About Korvelle...") is the context menu of the background and opens with
// Alt+Space. Tab, Enter and Esc have no dialog meaning.
#include <QLabel>
#include <QPixmap>
#include <QPoint>
#include <QTimer>
#include <QWidget>
#include <array>
#include <memory>

#include "common/ivaultkeeper.h"
#include "korvelle/button_handlers.h"
#include "korvelle/daygrid_event_sink.h"
#include "korvelle/hourline_event_sink.h"
#include "korvelle/main_skin_table.h"
#include "korvelle/main_window_view.h"
#include "korvelle/playback_controller.h"
#include "korvelle/tiledeck_event_sink.h"
#include "platform/unknown.h"
#include "skin/clock_panel.h"
#include "skin/skin_button.h"
#include "skin/skin_combo_box.h"
#include "skin/skin_scroll_bar.h"

class QMenu;

namespace korvelle {

class CWaitDlg;

class CKorvelleDlg : public QWidget, public app::IMainWindowView {
  Q_OBJECT

 public:
  static constexpr int kWidth = 1024;
  static constexpr int kHeight = 768;
  static constexpr int kClockTimer = 102;
  static constexpr int kClockInterval = 1000;

  // Creates the file manager by its class id.
  CKorvelleDlg();
  // With the file manager given (null: none), for hosts that make their own.
  explicit CKorvelleDlg(ComPtr<IVaultkeeper> server);
  ~CKorvelleDlg() override;

  // IMainWindowView
  void EnableButton(int id, bool enable) override;
  void SetButtonLook(int id, const app::ButtonLook& look) override;
  void ShowButton(int id, bool show) override;
  void SetReadout(int id, const std::string& text) override;
  void EnableScroller(bool enable) override;
  void SetScrollerPos(int position) override;
  void EnableMediaList(bool enable) override;
  int MediaListSelection() const override;
  void SendCommand(int id) override { OnCommand(id); }

  app::CPlaybackController& Controller() { return *controller_; }
  app::CButtonHandlers& Handlers() { return *handlers_; }
  // The wait box while it is up, else null.
  CWaitDlg* WaitBox() const { return waitBox_; }

  // The hosted control of 202, 204 or 206 (null when it could not be created), and its
  // widget.
  IUnknown* HostedControl(int id) const;
  QWidget* HostedWidget(int id) const;

  CSkinButton* Button(int id) const;
  CClockPanel& ClockPanel() { return clock_; }
  CSkinComboBox& MediaList() { return mediaList_; }
  CSkinScrollBar& Scroller() { return scroller_; }
  QLabel* ReadOut(int id) const;

  // WM_COMMAND with BN_CLICKED: what a button press (or a sent command) does.
  void OnCommand(int id);
  // Command 216: connects or disconnects the medium chosen in the list.
  void OnConnect();
  // WM_SYSCOMMAND 353: restores the window and shows the about box.
  void OnAboutCommand();
  // Timer 102: the clock panel shows the current local time.
  void OnClockTick();
  // Whether the close sequence has destroyed the window's contents.
  bool IsClosed() const { return closed_; }

  // The window menu with its item "About Korvelle..." (353).
  QMenu* WindowMenu() const { return windowMenu_; }

 signals:
  // The close sequence's question is answered OK (before its box goes); the window closes
  // from here on.
  void CloseConfirmed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  struct Hosted {
    ComPtr<IUnknown> control;
    QWidget* widget = nullptr;
  };

  CKorvelleDlg(bool createServer, ComPtr<IVaultkeeper> server);
  void CreateHostedControls();
  void ShowNothingConnected();
  void ReturnFreedMemoryAfterDisconnect();
  void PlaceHostedControls();
  void ApplySkinTable();
  void CreateReadOuts();
  void CentreOnDesktop();
  void CloseSequence();
  void DestroyHostedControls();

  std::unique_ptr<app::CPlaybackController> controller_;
  std::unique_ptr<app::CButtonHandlers> handlers_;
  std::unique_ptr<app::CDaygridEventSink> daygridSink_;
  std::unique_ptr<app::CHourlineEventSink> hourlineSink_;
  std::unique_ptr<app::CTiledeckEventSink> tiledeckSink_;
  CWaitDlg* waitBox_ = nullptr;
  QPixmap background_;
  std::array<Hosted, 3> hosted_;  // Tiledeck, Hourline, Daygrid
  std::array<CSkinButton*, kMainSkinButtons> buttons_{};
  CClockPanel clock_;
  CSkinComboBox mediaList_;
  CSkinScrollBar scroller_;
  std::array<QLabel*, 3> readOuts_{};
  QTimer clockTimer_;
  QMenu* windowMenu_ = nullptr;
  bool closing_ = false;
  bool closed_ = false;
  bool dragging_ = false;
  QPoint dragOffset_;
};

}  // namespace korvelle
