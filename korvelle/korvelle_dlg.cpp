/*
 * Builds and runs the main window. It creates the three hosted controls by ProgID, hands their
 * interfaces to the playback controller, lays out the skinned buttons, clock, medium list,
 * scroller and read-outs, and connects one event sink per control. Button clicks reach OnCommand,
 * which handles window, connect and close commands itself and passes the rest to the button
 * handlers. Teardown keeps a fixed order: sinks unadvised, hosted widgets and controls destroyed,
 * then sinks, handlers and controller released.
 */
#include "korvelle/korvelle_dlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <ctime>

#include "common/ihourline.h"
#include "common/itiledeck.h"
#include "korvelle/about_dlg.h"
#include "korvelle/confirm_dlg.h"
#include "korvelle/control_ids.h"
#include "korvelle/readout_format.h"
#include "korvelle/korvelle_bitmaps.h"
#include "korvelle/process_heap.h"
#include "korvelle/resource_ids.h"
#include "korvelle/wait_dlg.h"
#include "platform/component.h"
#include "platform/widget_control.h"
#include "skin/gdi_font.h"
#include "skin/gdi_text.h"

namespace korvelle {

using namespace app;

namespace {

// Shows the busy pointer over the application while it lives.
class BusyPointer {
 public:
  // The override cursor stacks, so each push here is matched by exactly one restore in the
  // destructor, also when the guarded call leaves by exception.
  BusyPointer() { QApplication::setOverrideCursor(Qt::BusyCursor); }
  ~BusyPointer() { QApplication::restoreOverrideCursor(); }
  // Copying is removed so a single push is never restored twice.
  BusyPointer(const BusyPointer&) = delete;
  BusyPointer& operator=(const BusyPointer&) = delete;
};

// The media list's entry for a CD/DVD, and the recorder type whose CD/DVD is prepared.
constexpr int kMediaCdDvd = 2;
// OnConnect opens the wait box only when the chosen entry is kMediaCdDvd and the controller
// reports this type.
constexpr int kPreparedDvrType = 2;

// Entry i belongs to hosted_[i], so Tiledeck, Hourline and Daygrid keep slots 0, 1 and 2 in both
// arrays.
struct HostedPlace {
  int id;
  const char* progId;
  QRect rect;
};
// Created in this order; placed at these rectangles.
const HostedPlace kHostedPlaces[3] = {
    {kIdTiledeck, kTiledeckProgId, QRect(13, 38, 802, 586)},
    {kIdHourline, kHourlineProgId, QRect(30, 636, 735, 117)},
    {kIdDaygrid, kDaygridProgId, QRect(827, 277, 187, 151)},
};

struct ReadOutPlace {
  int id;
  int x, y;
};
// Entry i belongs to readOuts_[i]; ReadOut finds a label by walking this table for its id.
const ReadOutPlace kReadOuts[3] = {
    {kIdVolumeReadout, 900, 443},
    {kIdBrightnessReadout, 900, 477},
    {kIdContrastReadout, 900, 503},
};

// Text and background colours of the read-out labels.
const QColor kStaticText(215, 215, 215);
const QColor kStaticBack(125, 125, 125);

// The medium list's field: about 23 pixels for the 16-pixel bold font (the design's 121
// pixels included the dropped list).
constexpr int kMediaListFieldHeight = 23;

}  // namespace

// Delegates with createServer true, which takes the InitControls overload without a server
// argument.
CKorvelleDlg::CKorvelleDlg() : CKorvelleDlg(true, nullptr) {}

// Delegates with createServer false, so the given server, null included, is passed to
// InitControls.
CKorvelleDlg::CKorvelleDlg(ComPtr<IVaultkeeper> server) : CKorvelleDlg(false, std::move(server)) {}

CKorvelleDlg::CKorvelleDlg(bool createServer, ComPtr<IVaultkeeper> server)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      controller_(std::make_unique<CPlaybackController>()),
      background_(LoadKorvelleBitmap(IDB_MAIN_BACKGROUND)),
      clock_(this),
      mediaList_(this),
      scroller_(this) {
  setObjectName(QStringLiteral("Korvelle"));
  setFixedSize(kWidth, kHeight);
  setWindowTitle(QStringLiteral("Korvelle"));
  setWindowIcon(QIcon(LoadKorvelleBitmap(IDI_KORVELLE)));
  setAttribute(Qt::WA_OpaquePaintEvent);

  // The controls first, in the order Tiledeck, Hourline, Daygrid; then the controller takes
  // their interfaces and the file manager.
  CreateHostedControls();
  // The lambda leaves an out-pointer empty when a control is missing or lacks the interface, so
  // allControls catches both cases.
  CPlaybackController::Controls controls;
  auto ask = [this](int id, REFIID iid, void** out) {
    if (IUnknown* control = HostedControl(id)) control->QueryInterface(iid, out);
  };
  ask(kIdDaygrid, IID_IDaygrid, controls.daygrid.PutVoid());
  ask(kIdHourline, IID_IHourline, controls.hourline.PutVoid());
  ask(kIdTiledeck, IID_ITiledeck, controls.tiledeck.PutVoid());
  const bool allControls = controls.daygrid && controls.hourline && controls.tiledeck;
  // Copies are kept because controls is moved into the controller below, and the sinks need the
  // interfaces afterwards.
  ComPtr<IDaygrid> daygrid = controls.daygrid;
  ComPtr<IHourline> hourline = controls.hourline;
  ComPtr<ITiledeck> tiledeck = controls.tiledeck;
  if (createServer) {
    controller_->InitControls(this, std::move(controls));
  } else {
    controller_->InitControls(this, std::move(controls), std::move(server));
  }
  // Built after InitControls, so the handlers reference a controller that already holds the
  // controls.
  handlers_ = std::make_unique<CButtonHandlers>(*controller_, *this);

  // Hosted widgets are parented here before the buttons are created; Qt stacks later children on
  // top, so the buttons lie above the hosted widgets.
  CentreOnDesktop();
  PlaceHostedControls();
  ApplySkinTable();

  clock_.setObjectName(QString::number(kIdClockPanel));
  clock_.setGeometry(827, 38, CClockPanel::kWidth, CClockPanel::kHeight);
  clock_.show();

  mediaList_.setObjectName(QString::number(kIdMediaList));
  mediaList_.setFont(MakeGdiFont(QStringLiteral("Tahoma"), 16, 700));
  mediaList_.setGeometry(868, 128, 145, kMediaListFieldHeight);
  mediaList_.addItems({QStringLiteral("External HDD"), QStringLiteral("USB Memory"),
                       QStringLiteral("CD/DVD")});
  // Entry 0, External HDD, is the starting medium.
  mediaList_.setCurrentIndex(0);
  mediaList_.show();

  scroller_.setObjectName(QString::number(kIdChannelScroller));
  scroller_.Create(this, GdiRect(13, 636, 28, 753), kIdChannelScroller);
  // Positions 0 to 8; each move reaches SetFirstChannel through the lambda below, which ignores
  // other ids.
  scroller_.SetRange(0, 8);
  connect(&scroller_, &CSkinScrollBar::ScrollerPosition, this, [this](int id, int position) {
    if (id == kIdChannelScroller) controller_->SetFirstChannel(position);
  });

  CreateReadOuts();

  // The sinks come after the handlers, which two of them reference. Each connects only when its
  // control exists, so a missing control just leaves its sink idle.
  daygridSink_ = std::make_unique<CDaygridEventSink>(*controller_);
  hourlineSink_ = std::make_unique<CHourlineEventSink>(*controller_, *handlers_, *this);
  tiledeckSink_ = std::make_unique<CTiledeckEventSink>(*controller_, *handlers_);
  if (daygrid) daygridSink_->Advise(daygrid.Get());
  if (hourline) hourlineSink_->Advise(hourline.Get());
  if (tiledeck) tiledeckSink_->Advise(tiledeck.Get());

  // The sound and picture buttons start disabled.
  for (int id : {kCmdVolumeDown, kCmdVolumeUp, kCmdMute, kCmdBrightnessDown, kCmdBrightnessUp,
                 kCmdContrastDown, kCmdContrastUp, kCmdPictureDefault}) {
    EnableButton(id, false);
  }
  if (!allControls) {
    // Nothing can be connected or played without all three controls.
    qWarning("Korvelle: a hosted control is missing; connecting is not possible");
    EnableButton(kCmdConnect, false);
    EnableButton(kCmdFile, false);
  }

  // Parented to the window, so Qt deletes the menu with it.
  windowMenu_ = new QMenu(this);
  QAction* about = windowMenu_->addAction(QStringLiteral("About Korvelle..."));
  about->setData(IDM_ABOUTBOX);
  connect(about, &QAction::triggered, this, [this] { OnAboutCommand(); });

  // The first tick runs at once, so the clock shows the time before the first one-second timeout.
  clockTimer_.setInterval(kClockInterval);
  connect(&clockTimer_, &QTimer::timeout, this, [this] { OnClockTick(); });
  OnClockTick();
  clockTimer_.start();
}

CKorvelleDlg::~CKorvelleDlg() {
  // Unadvising first keeps control events from reaching sinks or a controller that are being torn
  // down. The releases after DestroyHostedControls run in reverse order of construction.
  clockTimer_.stop();
  if (daygridSink_) daygridSink_->Unadvise();
  if (hourlineSink_) hourlineSink_->Unadvise();
  if (tiledeckSink_) tiledeckSink_->Unadvise();
  // The controls, and the graphs and streaming threads under them, end before the file
  // manager that they were handed is released with the controller.
  DestroyHostedControls();
  tiledeckSink_.reset();
  hourlineSink_.reset();
  daygridSink_.reset();
  handlers_.reset();
  controller_.reset();
}

// A failed creation leaves its slot with a null control and widget, and the loop goes on, so the
// other controls can still exist.
void CKorvelleDlg::CreateHostedControls() {
  for (size_t i = 0; i < hosted_.size(); ++i) {
    Hosted& h = hosted_[i];
    if (FAILED(CreateInstanceByProgId(kHostedPlaces[i].progId, IID_IUnknown,
                                      h.control.PutVoid()))) {
      qWarning("Korvelle: cannot create %s", kHostedPlaces[i].progId);
      h.control.Reset();
      continue;
    }
    // A control without IWidgetControl gets no widget; it is then neither named nor placed.
    ComPtr<IWidgetControl> widgetControl;
    if (SUCCEEDED(h.control->QueryInterface(IID_IWidgetControl, widgetControl.PutVoid()))) {
      h.widget = widgetControl->GetWidget(this);
    }
    if (h.widget) h.widget->setObjectName(QString::number(kHostedPlaces[i].id));
  }
}

void CKorvelleDlg::PlaceHostedControls() {
  // Daygrid, Hourline, then Tiledeck, as the window's initialisation places them.
  for (int i = 2; i >= 0; --i) {
    if (QWidget* w = hosted_[i].widget) {
      // Reparenting shows the widget inside this window; DestroyHostedControls deletes it
      // explicitly.
      w->setParent(this);
      w->setGeometry(kHostedPlaces[i].rect);
      w->show();
    }
  }
}

// Linear search of the three places; an unknown id or a control that failed to be created gives
// null.
IUnknown* CKorvelleDlg::HostedControl(int id) const {
  for (size_t i = 0; i < hosted_.size(); ++i) {
    if (kHostedPlaces[i].id == id) return hosted_[i].control.Get();
  }
  return nullptr;
}

QWidget* CKorvelleDlg::HostedWidget(int id) const {
  for (size_t i = 0; i < hosted_.size(); ++i) {
    if (kHostedPlaces[i].id == id) return hosted_[i].widget;
  }
  return nullptr;
}

// Every widget is deleted before any control is released, so no widget outlives its control. Both
// passes null their slots, so a second call from the destructor after CloseSequence does nothing.
void CKorvelleDlg::DestroyHostedControls() {
  for (Hosted& h : hosted_) {
    delete h.widget;
    h.widget = nullptr;
  }
  for (Hosted& h : hosted_) h.control.Reset();
}

// Creates one button per table row, in row order, so buttons_[k] belongs to row k and Button
// reaches it through MainSkinRowOf. Each click calls OnCommand with the row's id.
void CKorvelleDlg::ApplySkinTable() {
  const auto& table = MainSkinTable();
  for (int k = 0; k < kMainSkinButtons; ++k) {
    const MainSkinRow& row = table[k];
    auto* button = new CSkinButton(this);
    buttons_[k] = button;
    button->setObjectName(QString::number(row.id));
    button->setFocusPolicy(Qt::NoFocus);
    button->SetBitmapModule(KorvelleBitmapModule());
    button->SetBitmaps(row.normal, row.pressed, row.hover, row.disabled);
    button->SetToolTipText(QString::fromLatin1(row.toolTip));
    button->setGeometry(row.x, row.y, row.width, row.height);
    button->setVisible(row.visible);
    const int id = row.id;
    connect(button, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); });
  }
}

CSkinButton* CKorvelleDlg::Button(int id) const {
  // A negative row means the id has no button, so the result is null.
  const int k = MainSkinRowOf(id);
  return k < 0 ? nullptr : buttons_[k];
}

void CKorvelleDlg::CreateReadOuts() {
  const QFont font = MakeGdiFont(QStringLiteral("Tahoma"), -12);
  for (size_t i = 0; i < readOuts_.size(); ++i) {
    // Each label starts as "-", the same text ShowNothingConnected writes back.
    auto* label = new QLabel(QStringLiteral("-"), this);
    label->setObjectName(QString::number(kReadOuts[i].id));
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, kStaticBack);
    pal.setColor(QPalette::WindowText, kStaticText);
    label->setPalette(pal);
    label->setAutoFillBackground(true);
    label->setGeometry(kReadOuts[i].x, kReadOuts[i].y, 30, 16);
    label->show();
    readOuts_[i] = label;
  }
}

QLabel* CKorvelleDlg::ReadOut(int id) const {
  for (size_t i = 0; i < readOuts_.size(); ++i) {
    if (kReadOuts[i].id == id) return readOuts_[i];
  }
  return nullptr;
}

void CKorvelleDlg::SetReadout(int id, const std::string& text) {
  if (QLabel* label = ReadOut(id)) label->setText(QString::fromStdString(text));
}

void CKorvelleDlg::EnableButton(int id, bool enable) {
  if (CSkinButton* b = Button(id)) b->setEnabled(enable);
}

// Unknown ids are ignored. Without a tooltip the button keeps its old one.
void CKorvelleDlg::SetButtonLook(int id, const ButtonLook& look) {
  CSkinButton* b = Button(id);
  if (!b) return;
  b->SetBitmaps(look.bitmaps[0], look.bitmaps[1], look.bitmaps[2], look.bitmaps[3]);
  if (look.toolTip) b->SetToolTipText(QString::fromStdString(*look.toolTip));
  b->update();
}

void CKorvelleDlg::ShowButton(int id, bool show) {
  if (CSkinButton* b = Button(id)) b->setVisible(show);
}

void CKorvelleDlg::EnableScroller(bool enable) {
  scroller_.setEnabled(enable);
  scroller_.update();
}

void CKorvelleDlg::SetScrollerPos(int position) { scroller_.SetPos(position); }

void CKorvelleDlg::EnableMediaList(bool enable) { mediaList_.setEnabled(enable); }

int CKorvelleDlg::MediaListSelection() const { return mediaList_.currentIndex(); }

// Centres on the primary screen's full geometry. For a 1920 x 1080 screen at 0,0: ((0 + 1920 -
// 1024) / 2, (0 + 1080 - 768) / 2) = (448, 156). With no screen the window stays where Qt put it.
void CKorvelleDlg::CentreOnDesktop() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect desktop = screen->geometry();
  const int right = desktop.left() + desktop.width();
  const int bottom = desktop.top() + desktop.height();
  move((desktop.left() + right - kWidth) / 2, (desktop.top() + bottom - kHeight) / 2);
}

void CKorvelleDlg::OnClockTick() {
  const std::time_t now = std::time(nullptr);
  // Fills the panel's shown time in place; update then schedules the repaint.
  localtime_r(&now, &clock_.shownTime);
  clock_.update();
}

void CKorvelleDlg::OnCommand(int id) {
  // Once closed_ is set, every command, sent ones included, is dropped.
  if (closed_) return;
  switch (id) {
    case kCmdOk:
    case kCmdCancel:
      CloseSequence();
      break;
    case kCmdMinimize:
      showMinimized();
      break;
    case kCmdClose:
      // Close reuses the OK path, so it asks the same question.
      OnCommand(kCmdOk);
      break;
    case kCmdConnect:
      OnConnect();
      // After a connect or file command, freed heap is returned only when nothing is connected any
      // more.
      ReturnFreedMemoryAfterDisconnect();
      break;
    case kCmdFile: {
      BusyPointer busy;
      handlers_->OnCommand(id);
      ReturnFreedMemoryAfterDisconnect();
      break;
    }
    default:
      handlers_->OnCommand(id);
      break;
  }
}

void CKorvelleDlg::OnConnect() {
  // The connect button stays disabled for the whole call, wait box included, so clicks cannot
  // start a second toggle; it is enabled again at the end on every path.
  EnableButton(kCmdConnect, false);
  const int mediaIndex = MediaListSelection();
  // The recorder type is read before the toggle changes the connection.
  const int dvrType = controller_->QueryDvrType(mediaIndex);
  bool connected;
  {
    BusyPointer busy;
    connected = controller_->ToggleConnection(mediaIndex);
  }
  if (connected) {
    SetButtonLook(kCmdConnect, {{207, 207, 207, 207}, std::string("disconnect")});
    EnableMediaList(false);
    EnableButton(kCmdFile, false);
    // One wait box at a time: a connect run inside the box (its Cancel) never opens another.
    if (mediaIndex == kMediaCdDvd && dvrType == kPreparedDvrType && !waitBox_) {
      // Cancel in the box runs the connect command again and so toggles the connection. waitBox_
      // being set keeps that nested OnConnect from opening a second box.
      CWaitDlg box(this, [this] { OnCommand(kCmdConnect); });
      waitBox_ = &box;
      const int ended = box.exec();
      waitBox_ = nullptr;
      // The day was selected while the disc had no positions yet: its first frame now.
      if (ended == IDOK && controller_->Connected()) controller_->ReselectDay();
    }
    // Asked again because the wait box may have ended the connection.
    if (controller_->Connected()) {
      SetReadout(kIdBrightnessReadout, FormatReadout(controller_->VideoPropertyIncrement(0, 0)));
      SetReadout(kIdContrastReadout, FormatReadout(controller_->VideoPropertyIncrement(1, 0)));
    } else {
      // The box was cancelled: nothing is connected any more.
      ShowNothingConnected();
    }
  } else {
    ShowNothingConnected();
  }
  EnableButton(kCmdConnect, true);
}

void CKorvelleDlg::ReturnFreedMemoryAfterDisconnect() {
  if (!controller_->Connected()) app::ReturnFreedHeap();
}

// Returns the window to its unconnected state: connect look, medium list and File enabled,
// read-outs "-".
void CKorvelleDlg::ShowNothingConnected() {
  SetButtonLook(kCmdConnect, {{233, 231, 235, 231}, std::string("connect")});
  EnableMediaList(true);
  EnableButton(kCmdFile, true);
  SetReadout(kIdBrightnessReadout, "-");
  SetReadout(kIdContrastReadout, "-");
}

void CKorvelleDlg::OnAboutCommand() {
  if (isMinimized()) showNormal();
  QWidget* owner = QApplication::activeWindow();
  // Owned by the active window when there is one, otherwise by this window.
  CAboutDlg about(owner ? owner : this);
  about.exec();
}

void CKorvelleDlg::CloseSequence() {
  // closing_ blocks re-entry while the confirm box runs its own event loop; closed_ blocks every
  // later call.
  if (closing_ || closed_) return;
  closing_ = true;
  if (isMinimized()) showNormal();
  int answer;
  {
    QWidget* owner = QApplication::activeWindow();
    CConfirmDlg confirm(owner ? owner : this, QStringLiteral("Do you want to close Korvelle?"));
    // Confirmed from the OK on, before the box goes.
    connect(&confirm, &CConfirmDlg::Confirmed, this, &CKorvelleDlg::CloseConfirmed);
    answer = confirm.exec();
  }
  // Cleared before the answer is checked, so a No leaves the window ready to be asked again.
  closing_ = false;
  if (answer != IDOK) return;
  // Teardown order: the controller disconnects, the sinks unadvise so no control event arrives,
  // and the clock stops. closed_ then makes OnCommand and closeEvent ignore everything. Last, the
  // window hides, the controls go, and the event loop is asked to end with code 0.
  controller_->DisconnectAtExit();
  daygridSink_->Unadvise();
  hourlineSink_->Unadvise();
  tiledeckSink_->Unadvise();
  clockTimer_.stop();
  closed_ = true;
  hide();
  DestroyHostedControls();
  QCoreApplication::exit(0);
}

void CKorvelleDlg::paintEvent(QPaintEvent*) {
  // Only the pixmap is drawn; with WA_OpaquePaintEvent set, Qt skips erasing the background first.
  QPainter p(this);
  p.drawPixmap(0, 0, background_);
}

void CKorvelleDlg::mousePressEvent(QMouseEvent* event) {
  // Only left presses start a move.
  if (event->button() != Qt::LeftButton) return;
  // The window manager moves the window when it can; otherwise it follows the pointer.
  if (windowHandle() && windowHandle()->startSystemMove()) return;
  dragging_ = true;
  // The offset from the frame's top-left keeps the grab point under the pointer. A press at global
  // (500, 300) on a window at (448, 156) keeps (52, 144), and mouseMoveEvent subtracts it from
  // each new position.
  dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void CKorvelleDlg::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_) move(event->globalPosition().toPoint() - dragOffset_);
}

void CKorvelleDlg::mouseReleaseEvent(QMouseEvent* event) {
  // Only the left button's release ends a drag begun by the fallback.
  if (event->button() == Qt::LeftButton) dragging_ = false;
}

void CKorvelleDlg::contextMenuEvent(QContextMenuEvent* event) {
  windowMenu_->exec(event->globalPos());
}

void CKorvelleDlg::keyPressEvent(QKeyEvent* event) {
  // Matches only Alt with Space and no other modifier.
  if (event->key() == Qt::Key_Space && event->modifiers() == Qt::AltModifier) {
    windowMenu_->exec(mapToGlobal(QPoint(4, 32)));
    return;
  }
  // Enter, Esc and the rest have no meaning here.
  event->accept();
}

// Returning false keeps Tab and Shift+Tab from moving focus between children.
bool CKorvelleDlg::focusNextPrevChild(bool) { return false; }

void CKorvelleDlg::closeEvent(QCloseEvent* event) {
  // Ignored in every case: the window closes only through CloseSequence, which ends the event loop
  // itself.
  event->ignore();
  // A close asked while a modal box is up waits for that box (it is ignored).
  if (closed_ || QApplication::activeModalWidget()) return;
  OnCommand(IDCANCEL);
}

}  // namespace korvelle
