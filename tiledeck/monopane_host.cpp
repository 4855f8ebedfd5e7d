/*
 * Hosts one single-channel viewer in a cell window. The constructor builds the window, asks the
 * services for a viewer, embeds the viewer's widget and advises a sink. Every later call goes
 * through Pane(), which throws E_POINTER when no viewer was kept. Property gets return the
 * viewer's out-value and ignore its result, commands throw its failure, and the picture and volume
 * settings are cached in the host.
 */
#include "tiledeck/monopane_host.h"

#include <QResizeEvent>
#include <algorithm>

#include "platform/widget_control.h"
#include "tiledeck/com_error.h"
#include "tiledeck/monopane_sink.h"
#include "tiledeck/tiledeck_services.h"

namespace korvelle::tiledeck {
namespace {

// The cell window: holds the viewer's widget and keeps it at its own size.
class CViewCellWindow final : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // Every child widget, the viewer's included, is set to the window's whole new size at (0,0), so
  // Move also resizes the viewer.
  void resizeEvent(QResizeEvent* event) override {
    for (QObject* child : children()) {
      if (auto* w = qobject_cast<QWidget*>(child)) w->setGeometry(QRect(QPoint(), event->size()));
    }
  }
};

}  // namespace

CMonopaneHost::CMonopaneHost(CTiledeckPanel* panel, const TiledeckServices& services,
                             QWidget* parent, const QRect& cell, int controlId)
    : panel_(panel), controlId_(controlId) {
  window_ = new CViewCellWindow(parent);
  window_->setObjectName(QStringLiteral("view%1").arg(controlId));
  window_->setGeometry(cell);
  window_->show();
  ComPtr<IMonopane> pane;
  // The viewer is kept only when it offers IWidgetControl and hands out a widget; otherwise `pane`
  // is released on leaving the block and monopane_ stays empty.
  if (services.createPane && SUCCEEDED(services.createPane(pane.Put())) && pane) {
    auto control = pane.As<IWidgetControl>();
    if (QWidget* widget = control ? control->GetWidget(window_) : nullptr) {
      widget->setGeometry(QRect(QPoint(), cell.size()));
      widget->show();
      paneWidget_ = widget;
      monopane_ = std::move(pane);
    }
  }
  if (monopane_) sink_ = std::make_unique<CMonopaneSink>(panel_, monopane_.Get());
}

// The sink goes first (it unadvises), then the viewer. The window stays with the control's.
CMonopaneHost::~CMonopaneHost() {
  sink_.reset();
  monopane_.Reset();
}

IMonopane* CMonopaneHost::Pane() {
  if (!monopane_) throw ComError{E_POINTER};
  return monopane_.Get();
}

void CMonopaneHost::Move(const QRect& rect) {
  if (window_) window_->setGeometry(rect);
}

void CMonopaneHost::Show(bool show) {
  if (window_) window_->setVisible(show);
}

bool CMonopaneHost::IsVisible() const { return window_ && !window_->isHidden(); }

int CMonopaneHost::ChannelIndex() {
  // The out-value is preset (-1 here, 0 for the selections) so a viewer that writes nothing leaves
  // a known default.
  int v = -1;
  Pane()->get_ChannelIndex(&v);
  return v;
}
void CMonopaneHost::SetChannelIndex(int c) { Pane()->put_ChannelIndex(c); }

int CMonopaneHost::ViewIndex() {
  int v = -1;
  Pane()->get_ViewIndex(&v);
  return v;
}
void CMonopaneHost::SetViewIndex(int v) { Pane()->put_ViewIndex(v); }

int CMonopaneHost::ViewSelect() {
  int v = 0;
  Pane()->get_ViewSelect(&v);
  return v;
}
void CMonopaneHost::SetViewSelect(int v) { Pane()->put_ViewSelect(v); }

int CMonopaneHost::AudioSelect() {
  int v = 0;
  Pane()->get_AudioSelect(&v);
  return v;
}
void CMonopaneHost::SetAudioSelect(int a) { Pane()->put_AudioSelect(a); }

std::int32_t CMonopaneHost::TimeOffset() {
  std::int32_t v = -1;
  Pane()->get_TimeOffset(&v);
  return v;
}

void CMonopaneHost::SetDvrType(std::int32_t t) { Pane()->put_DvrType(t); }

std::string CMonopaneHost::FilePath() {
  // Starts as "null", the same path RecordForChannel gives for a channel without a record.
  std::string path = "null";
  Pane()->get_FilePath(&path);
  return path;
}

void CMonopaneHost::SetVaultkeeperObject(IUnknown* vault) {
  ThrowIfFailed(Pane()->SetVaultkeeperObject(vault));
}
void CMonopaneHost::SetFileData(const std::string& path, std::int32_t time) {
  ThrowIfFailed(Pane()->SetFileData(path, time));
}
void CMonopaneHost::SetPlaybackMode(int mode) { ThrowIfFailed(Pane()->SetPlaybackMode(mode)); }
void CMonopaneHost::Connect() { ThrowIfFailed(Pane()->Connect()); }
void CMonopaneHost::Disconnect() { ThrowIfFailed(Pane()->Disconnect()); }
void CMonopaneHost::Play() { ThrowIfFailed(Pane()->Play()); }
void CMonopaneHost::Pause() { ThrowIfFailed(Pane()->Pause()); }
void CMonopaneHost::Stop() { ThrowIfFailed(Pane()->Stop()); }
void CMonopaneHost::SetDisplaySize(int width, int height) {
  ThrowIfFailed(Pane()->SetDisplaySize(width, height));
}

// The caches are written before the call goes out and are never reset: a new file, another
// channel or a reconnection keep them.

int CMonopaneHost::GetVideoProperty(int n) {
  // Numbers other than 0 and 1 answer -1 without reaching the viewer, so they do not throw even
  // when there is no viewer.
  if (n != 0 && n != 1) return -1;
  int& cache = n == 0 ? videoProperty0_ : videoProperty1_;
  // -1 marks an unread cache, so a viewer that answers -1 is asked again on the next call.
  if (cache != -1) return cache;
  int v = -1;
  ThrowIfFailed(Pane()->GetVideoProperty(n, &v));
  cache = v;
  return cache;
}

int CMonopaneHost::SetVideoProperty(int n, int value) {
  // -1 sets both pictures back to 5 with a single call; Pane() comes first, so without a viewer
  // the caches keep their values.
  if (n == -1) {
    IMonopane* pane = Pane();
    videoProperty0_ = videoProperty1_ = 5;
    ThrowIfFailed(pane->SetVideoProperty(-1, 5));
    return 5;
  }
  if (n != 0 && n != 1) return -1;
  IMonopane* pane = Pane();
  int& cache = n == 0 ? videoProperty0_ : videoProperty1_;
  // For example, 14 is sent, cached and returned as 10, and -3 as 0; a failing call still leaves
  // the new value cached.
  cache = std::clamp(value, 0, 10);
  ThrowIfFailed(pane->SetVideoProperty(n, cache));
  return cache;
}

int CMonopaneHost::GetAudioProperty(int n) {
  // Only volume 0 exists; any other number answers -1 without a viewer call.
  if (n != 0) return -1;
  if (audioProperty0_ != -1) return audioProperty0_;
  int v = -1;
  ThrowIfFailed(Pane()->GetAudioProperty(0, &v));
  audioProperty0_ = v;
  return audioProperty0_;
}

int CMonopaneHost::SetAudioProperty(int n, int value) {
  if (n == -1) {
    IMonopane* pane = Pane();
    // -1 sets the volume back to 0 with one call.
    audioProperty0_ = 0;
    ThrowIfFailed(pane->SetAudioProperty(-1, 0));
    return 0;
  }
  if (n != 0) return -1;
  IMonopane* pane = Pane();
  audioProperty0_ = std::clamp(value, 0, 10);
  ThrowIfFailed(pane->SetAudioProperty(0, audioProperty0_));
  return audioProperty0_;
}

}  // namespace korvelle::tiledeck
