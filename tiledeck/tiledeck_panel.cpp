// The panel's views: layout, file data, channels, play commands, event relays and the
// property steps.
#include "tiledeck/tiledeck_panel.h"

#include "tiledeck/com_error.h"
#include "tiledeck/file_data.h"
#include "tiledeck/view_layout.h"

namespace korvelle::tiledeck {

CTiledeckPanel::CTiledeckPanel(TiledeckServices services, SendMessageFn sendMessage)
    : services_(std::move(services)), sendMessage_(std::move(sendMessage)) {}

CTiledeckPanel::~CTiledeckPanel() {
  ClearViews();
  stillcast_.Reset();
}

CMonopaneHost& CTiledeckPanel::View() {
  if (views_.empty()) throw ComError{E_POINTER};
  return *views_.front();
}

int CTiledeckPanel::InitViews(QWidget* controlWindow) {
  controlWindow_ = controlWindow;
  stillcast_.Reset();
  if (services_.createStillcast && FAILED(services_.createStillcast(stillcast_.Put()))) {
    stillcast_.Reset();
  }
  ClearViews();
  views_.push_back(std::make_unique<CMonopaneHost>(this, services_, controlWindow,
                                                   CellRect(viewMode_, 0), kViewControlId));
  CMonopaneHost& view = *views_.back();
  // A missing viewer leaves the view in the list, so that every later member answers
  // E_POINTER rather than nothing.
  try {
    view.SetChannelIndex(0);
    view.SetDisplaySize(kAreaWidth, kAreaHeight);
    view.SetViewIndex(0);
    view.Show(true);
    SelectView(0, 1);
  } catch (const ComError&) {
  }
  return 1;
}

void CTiledeckPanel::ClearViews() {
  // Taken out of the list first: a viewer released here may still call back.
  auto views = std::move(views_);
  views_.clear();
  views.clear();
  viewMode_ = 1;
  loaded_ = false;
  playbackMode_ = 0;
}

void CTiledeckPanel::ParseFileData(const std::string& fileData) {
  const FileRecords records = ParseFileRecords(fileData);
  CMonopaneHost& view = View();
  const FileRecord shown = RecordForChannel(records, view.ChannelIndex());
  view.SetFileData(shown.path, shown.time);
  loaded_ = true;
}

void CTiledeckPanel::PlaybackMode(int mode) {
  if (!loaded_) return;
  View().SetPlaybackMode(mode);
  playbackMode_ = mode;
}

void CTiledeckPanel::Connect() {
  View().Connect();
  loaded_ = true;
}

void CTiledeckPanel::Disconnect() {
  View().Disconnect();
  loaded_ = false;
}

int CTiledeckPanel::Play() {
  if (!loaded_) return 0;
  int count = viewMode_;
  CMonopaneHost& view = View();
  if (view.IsVisible()) {
    view.Play();
    if (view.AudioSelect() == 2) sendMessage_(WM_FIRE_AUDIOSELECT, 2);
    // The container may have stopped or cleared the view inside the event.
    if (!views_.empty() && View().TimeOffset() < 0) --count;
  }
  return count != 0 ? 1 : 0;
}

int CTiledeckPanel::Pause() {
  if (!loaded_) return 0;
  View().Pause();
  playbackMode_ = 0;
  return 1;
}

int CTiledeckPanel::Stop() {
  if (!loaded_) return 0;
  View().Stop();
  playbackMode_ = 0;
  return 1;
}

bool CTiledeckPanel::ShownTime(std::int32_t* seconds) {
  if (!loaded_) return false;
  IMonopane* pane = View().Monopane();
  return pane && pane->GetShownTime(seconds) == S_OK;
}

std::uint32_t CTiledeckPanel::VisibleChannelGroup() {
  CMonopaneHost& view = View();
  if (!view.IsVisible()) return 0;
  return std::uint32_t{1} << (static_cast<unsigned>(view.ChannelIndex()) & 31u);
}

void CTiledeckPanel::ChannelSelect(int channel) {
  // Only a channel the recorders have: the view never shows another.
  if (channel < 0 || channel >= kChannelSlots) return;
  CMonopaneHost& view = View();
  const bool selected = view.ViewSelect() != 0;
  const bool shows = view.ChannelIndex() == channel;
  if (selected && shows) return;
  if (!selected && shows) {
    SelectView(channel, 1);
    return;
  }
  // The selected view, or the one view when none is selected, takes the channel.
  if (loaded_) {
    view.Disconnect();
    view.SetChannelIndex(channel);
    view.Connect();
  } else {
    view.SetChannelIndex(channel);
  }
  if (!selected) SelectView(channel, 1);
}

void CTiledeckPanel::SetVaultkeeperObject(IUnknown* vault) { View().SetVaultkeeperObject(vault); }

void CTiledeckPanel::PlaceView(CMonopaneHost& view, const QRect& rect, int viewIndex) {
  view.Move(rect);
  view.SetDisplaySize(rect.width(), rect.height());
  view.SetViewIndex(viewIndex);
  view.Show(true);
}

void CTiledeckPanel::LayoutViews(int viewMode) {
  viewMode_ = NormaliseViewMode(viewMode);
  CMonopaneHost& view = View();
  view.SetViewIndex(-1);
  view.Show(false);
  FillBackground();
  if (viewMode_ == -1) {
    PlaceView(view, kCentredView, 0);
    return;
  }
  // The one view walks the mode's first cells and stays in the last: cell 0, 3, 7 or 15.
  for (int k = 0; k < CellsWalked(viewMode_); ++k) PlaceView(view, CellRect(viewMode_, k), k);
}

void CTiledeckPanel::ShowNextChannels() {
  const int n = dvrType_ == 1 ? 16 : 8;
  CMonopaneHost& view = View();
  // The one view is both the group's first channel and the target, wherever it stands.
  const int first = ((view.ChannelIndex() % n) + n) % n;
  int next;
  QRect rect;
  if (viewMode_ == -1) {
    next = (first + 1) % n;
    rect = kCentredView;
  } else {
    next = (first + viewMode_) % n;
    next -= next % viewMode_;
    rect = CellRect(viewMode_, 0);
  }
  view.SetViewIndex(-1);
  view.Show(false);
  if (loaded_) view.Disconnect();
  view.SetChannelIndex(next);
  PlaceView(view, rect, 0);
  if (loaded_) view.Connect();
  SelectView(next, 1);
}

int CTiledeckPanel::VideoPropertyIncrement(int property, int increment) {
  CMonopaneHost& view = View();
  if (property == -1) return view.SetVideoProperty(-1, 0);
  if (property != 0 && property != 1) return -1;
  const int current = view.GetVideoProperty(property);
  if (current == -1) return -1;
  if (increment == 0) return current;
  return view.SetVideoProperty(property, current + increment);
}

int CTiledeckPanel::AudioPropertyIncrement(int property, int increment) {
  CMonopaneHost& view = View();
  if (view.AudioSelect() != 2) return -1;
  if (property == -1) return view.SetAudioProperty(-1, 0);
  if (property != 0) return -1;
  const int current = view.GetAudioProperty(0);
  if (current == -1) return -1;
  if (increment == 0) return current;
  return view.SetAudioProperty(0, current + increment);
}

void CTiledeckPanel::DvrType(std::int32_t type) {
  View().SetDvrType(type);
  dvrType_ = type;
}

void CTiledeckPanel::SelectView(int channel, int selection) {
  CMonopaneHost& view = View();
  view.SetViewSelect(view.ChannelIndex() == channel ? selection : 0);
}

void CTiledeckPanel::OnViewAudioSelect(int channel, int audioSelect) {
  if (playbackMode_ != 1) return;
  CMonopaneHost& view = View();
  view.SetAudioSelect(view.ChannelIndex() == channel ? audioSelect : 1);
  sendMessage_(WM_FIRE_AUDIOSELECT, audioSelect);
}

void CTiledeckPanel::OnViewEndOfStream() {
  // A step's or a go-to's end is reported too: its frame is on screen by then, and the
  // container puts the time bar on it.
  if (playbackMode_ >= 1 && playbackMode_ <= 8) sendMessage_(WM_FIRE_ENDOFSTREAM, 0);
}

void CTiledeckPanel::FillBackground() {
  if (controlWindow_) controlWindow_->update();
}

}  // namespace korvelle::tiledeck
