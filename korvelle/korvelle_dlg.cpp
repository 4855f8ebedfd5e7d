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
#include "korvelle/korvelle_bitmaps.h"
#include "korvelle/resource_ids.h"
#include "platform/component.h"
#include "platform/widget_control.h"
#include "skin/gdi_font.h"
#include "skin/gdi_text.h"

namespace korvelle {
namespace {

constexpr const char* kDaygridProgId = "DaygridActX.Daygrid";

struct HostedPlace {
  int id;
  const char* progId;
  QRect rect;
};
// Created in this order; placed at these rectangles.
const HostedPlace kHostedPlaces[3] = {
    {IDC_TILEDECK, kTiledeckProgId, QRect(13, 38, 802, 586)},
    {IDC_HOURLINE, kHourlineProgId, QRect(30, 636, 735, 117)},
    {IDC_DAYGRID, kDaygridProgId, QRect(827, 277, 187, 151)},
};

struct ReadOutPlace {
  int id;
  int x, y;
};
const ReadOutPlace kReadOuts[3] = {
    {IDC_VOLUME_READOUT, 900, 443},
    {IDC_BRIGHTNESS_READOUT, 900, 477},
    {IDC_CONTRAST_READOUT, 900, 503},
};

const QColor kStaticText(215, 215, 215);
const QColor kStaticBack(125, 125, 125);

// The medium list's field: about 23 pixels for the 16-pixel bold font (the design's 121
// pixels included the dropped list).
constexpr int kMediaListFieldHeight = 23;

}  // namespace

CKorvelleDlg::CKorvelleDlg()
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      background_(LoadKorvelleBitmap(IDB_MAIN_BACKGROUND)),
      clock_(this),
      mediaList_(this),
      scroller_(this) {
  setObjectName(QStringLiteral("Korvelle"));
  setFixedSize(kWidth, kHeight);
  setWindowTitle(QStringLiteral("Korvelle"));
  setWindowIcon(QIcon(LoadKorvelleBitmap(IDI_KORVELLE)));
  setAttribute(Qt::WA_OpaquePaintEvent);

  CreateHostedControls();
  CentreOnDesktop();
  PlaceHostedControls();
  ApplySkinTable();

  clock_.setObjectName(QString::number(IDC_CLOCK));
  clock_.setGeometry(827, 38, CClockPanel::kWidth, CClockPanel::kHeight);
  clock_.show();

  mediaList_.setObjectName(QString::number(IDC_MEDIA_LIST));
  mediaList_.setFont(MakeGdiFont(QStringLiteral("Tahoma"), 16, 700));
  mediaList_.setGeometry(868, 128, 145, kMediaListFieldHeight);
  mediaList_.addItems({QStringLiteral("External HDD"), QStringLiteral("USB Memory"),
                       QStringLiteral("CD/DVD")});
  mediaList_.setCurrentIndex(0);
  mediaList_.show();

  scroller_.setObjectName(QString::number(IDC_SCROLLER));
  scroller_.Create(this, GdiRect(13, 636, 28, 753), IDC_SCROLLER);
  scroller_.SetRange(0, 8);

  CreateReadOuts();

  for (int id : {IDC_VOLUME_DOWN, IDC_VOLUME_UP, IDC_MUTE, IDC_BRIGHTNESS_DOWN,
                 IDC_BRIGHTNESS_UP, IDC_CONTRAST_DOWN, IDC_CONTRAST_UP, IDC_DEFAULT}) {
    Button(id)->setEnabled(false);
  }

  windowMenu_ = new QMenu(this);
  QAction* about = windowMenu_->addAction(QStringLiteral("About Korvelle..."));
  about->setData(IDM_ABOUTBOX);
  connect(about, &QAction::triggered, this, [this] { OnAboutCommand(); });

  clockTimer_.setInterval(kClockInterval);
  connect(&clockTimer_, &QTimer::timeout, this, [this] { OnClockTick(); });
  OnClockTick();
  clockTimer_.start();
}

CKorvelleDlg::~CKorvelleDlg() {
  clockTimer_.stop();
  // The controls (and the graphs and streaming threads under them) end before anything
  // they were handed is released.
  DestroyHostedControls();
}

void CKorvelleDlg::CreateHostedControls() {
  for (size_t i = 0; i < hosted_.size(); ++i) {
    Hosted& h = hosted_[i];
    if (FAILED(CreateInstanceByProgId(kHostedPlaces[i].progId, IID_IUnknown,
                                      h.control.PutVoid()))) {
      qWarning("Korvelle: cannot create %s", kHostedPlaces[i].progId);
      h.control.Reset();
      continue;
    }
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
      w->setParent(this);
      w->setGeometry(kHostedPlaces[i].rect);
      w->show();
    }
  }
}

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

void CKorvelleDlg::DestroyHostedControls() {
  for (Hosted& h : hosted_) {
    delete h.widget;
    h.widget = nullptr;
  }
  for (Hosted& h : hosted_) h.control.Reset();
}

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
  const int k = MainSkinRowOf(id);
  return k < 0 ? nullptr : buttons_[k];
}

void CKorvelleDlg::CreateReadOuts() {
  const QFont font = MakeGdiFont(QStringLiteral("Tahoma"), -12);
  for (size_t i = 0; i < readOuts_.size(); ++i) {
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

void CKorvelleDlg::SetReadOut(int id, const QString& text) {
  if (QLabel* label = ReadOut(id)) label->setText(text);
}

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
  localtime_r(&now, &clock_.shownTime);
  clock_.update();
}

void CKorvelleDlg::OnCommand(int id) {
  if (closed_) return;
  switch (id) {
    case IDOK:
    case IDCANCEL:
      CloseSequence();
      break;
    case IDC_MINIMIZE:
      showMinimized();
      break;
    case IDC_CLOSE:
      OnCommand(IDOK);
      break;
    default:
      break;
  }
}

void CKorvelleDlg::OnAboutCommand() {
  if (isMinimized()) showNormal();
  QWidget* owner = QApplication::activeWindow();
  CAboutDlg about(owner ? owner : this);
  about.exec();
}

void CKorvelleDlg::CloseSequence() {
  if (closing_ || closed_) return;
  closing_ = true;
  if (isMinimized()) showNormal();
  int answer;
  {
    QWidget* owner = QApplication::activeWindow();
    CConfirmDlg confirm(owner ? owner : this, QStringLiteral("Do you want to close Korvelle?"));
    answer = confirm.exec();
  }
  closing_ = false;
  if (answer != IDOK) return;
  closed_ = true;
  clockTimer_.stop();
  hide();
  DestroyHostedControls();
  QCoreApplication::exit(0);
}

void CKorvelleDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawPixmap(0, 0, background_);
}

void CKorvelleDlg::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // The window manager moves the window when it can; otherwise it follows the pointer.
  if (windowHandle() && windowHandle()->startSystemMove()) return;
  dragging_ = true;
  dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void CKorvelleDlg::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_) move(event->globalPosition().toPoint() - dragOffset_);
}

void CKorvelleDlg::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragging_ = false;
}

void CKorvelleDlg::contextMenuEvent(QContextMenuEvent* event) {
  windowMenu_->exec(event->globalPos());
}

void CKorvelleDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space && event->modifiers() == Qt::AltModifier) {
    windowMenu_->exec(mapToGlobal(QPoint(4, 32)));
    return;
  }
  // Enter, Esc and the rest have no meaning here.
  event->accept();
}

bool CKorvelleDlg::focusNextPrevChild(bool) { return false; }

void CKorvelleDlg::closeEvent(QCloseEvent* event) {
  event->ignore();
  // A close asked while a modal box is up waits for that box (it is ignored).
  if (closed_ || QApplication::activeModalWidget()) return;
  OnCommand(IDCANCEL);
}

}  // namespace korvelle
