/*
 * A test double of the tiledeck viewer. Each command call appends a line to the shared call log
 * and updates a small model of fields, answering S_OK. Play takes its answer from the last file
 * data and the selected channel, unless the test has scripted an answer. On success in play mode
 * 1, Play can fire an audio selection to advised sinks. Picture settings answer -1 until Connect,
 * and the volume answers -1 until audio is made available.
 */
#include "korvelle/tests/fake_tiledeck.h"

#include <algorithm>
#include <cstdlib>

namespace korvelle::app::testing {

namespace {

// Keeps picture and volume levels within 0..10: 9 + 3 gives 10, and 1 - 4 gives 0.
int Clamp(int v) { return std::clamp(v, 0, 10); }
std::string Args(int a, int b) { return "(" + std::to_string(a) + ", " + std::to_string(b) + ")"; }

}  // namespace

HRESULT FakeTiledeck::put_FileData(const std::string& newVal) {
  // The logged text comes from label_, so tests match the label rather than the raw file data.
  log_.Add("tiledeck.put_FileData(" + label_(newVal) + ")");
  fileData_ = newVal;
  return S_OK;
}

HRESULT FakeTiledeck::put_PlaybackMode(int newVal) {
  log_.Add("tiledeck.put_PlaybackMode(" + std::to_string(newVal) + ")");
  mode_ = newVal;
  return S_OK;
}

HRESULT FakeTiledeck::get_VisibleChannelGroup(std::uint32_t* pVal) {
  log_.Add("tiledeck.get_VisibleChannelGroup");
  *pVal = group_;
  return S_OK;
}

HRESULT FakeTiledeck::put_ChannelSelect(int newVal) {
  log_.Add("tiledeck.put_ChannelSelect(" + std::to_string(newVal) + ")");
  channel_ = newVal;
  return S_OK;
}

HRESULT FakeTiledeck::SetVaultkeeperObject(IUnknown* pUnk) {
  log_.Add("tiledeck.SetVaultkeeperObject");
  vaultkeeper_ = pUnk;
  return S_OK;
}

HRESULT FakeTiledeck::Connect() {
  log_.Add("tiledeck.Connect");
  connected_ = true;
  return S_OK;
}

HRESULT FakeTiledeck::Disconnect() {
  log_.Add("tiledeck.Disconnect");
  connected_ = false;
  playing_ = false;
  return S_OK;
}

// Reads fields three at a time, and the first record whose channel equals channel_ decides the
// result. For example, fields 2, a.dvr, 0 with channel 2 give true. A channel field that is not a
// number reads as 0.
bool FakeTiledeck::ShownChannelHasFile() const {
  // Records of channel, path, start time; every field closed by 0x1E.
  std::size_t at = 0;
  for (;;) {
    std::string field[3];
    for (auto& f : field) {
      const std::size_t end = fileData_.find('\x1e', at);
      // A field without its closing separator counts as absent, so a record with no match ends the
      // scan with false.
      if (end == std::string::npos) return false;
      f = fileData_.substr(at, end - at);
      at = end + 1;
    }
    if (std::atoi(field[0].c_str()) == channel_) return field[1] != "null";
  }
}

HRESULT FakeTiledeck::Play() {
  log_.Add("tiledeck.Play");
  // A scripted answer replaces the file-data check entirely.
  HRESULT hr = playAnswer_ ? playAnswer_() : (ShownChannelHasFile() ? S_OK : S_FALSE);
  if (hr == S_OK) {
    playing_ = true;
    // The event reaches sinks before Play returns, and only on S_OK.
    if (mode_ == 1 && audioOnPlay_) FireAudioSelect(*audioOnPlay_);
  }
  return hr;
}

HRESULT FakeTiledeck::Pause() {
  log_.Add("tiledeck.Pause");
  return S_OK;
}

HRESULT FakeTiledeck::Stop() {
  log_.Add("tiledeck.Stop");
  playing_ = false;
  // With the mode reset to 0, a later Play fires no audio event until play mode 1 is set again.
  mode_ = 0;
  return S_OK;
}

HRESULT FakeTiledeck::SetViewMode(int nViewMode) {
  log_.Add("tiledeck.SetViewMode(" + std::to_string(nViewMode) + ")");
  return S_OK;
}

HRESULT FakeTiledeck::ShowNextChannels() {
  log_.Add("tiledeck.ShowNextChannels");
  return S_OK;
}

HRESULT FakeTiledeck::VideoPropertyIncrement(int nProperty, int nIncrement, int* pVal) {
  log_.Add("tiledeck.VideoPropertyIncrement" + Args(nProperty, nIncrement));
  if (!connected_) {
    *pVal = -1;
  } else if (nProperty == -1) {
    // Property -1 resets both settings to 5.
    brightness_ = contrast_ = 5;
    *pVal = 5;
  } else {
    // Any property other than 0 adjusts contrast.
    int& v = nProperty == 0 ? brightness_ : contrast_;
    v = Clamp(v + nIncrement);
    *pVal = v;
  }
  return S_OK;
}

HRESULT FakeTiledeck::AudioPropertyIncrement(int nProperty, int nIncrement, int* pVal) {
  log_.Add("tiledeck.AudioPropertyIncrement" + Args(nProperty, nIncrement));
  if (!audioOn_) {
    *pVal = -1;
  } else if (nProperty == -1) {
    volume_ = 0;
    *pVal = 0;
  } else {
    volume_ = Clamp(volume_ + nIncrement);
    *pVal = volume_;
  }
  return S_OK;
}

HRESULT FakeTiledeck::put_DvrType(std::int32_t newVal) {
  log_.Add("tiledeck.put_DvrType(" + std::to_string(newVal) + ")");
  return S_OK;
}

HRESULT FakeTiledeck::Print() {
  log_.Add("tiledeck.Print");
  return S_OK;
}

HRESULT FakeTiledeck::Save() {
  log_.Add("tiledeck.Save");
  return S_OK;
}

HRESULT FakeTiledeck::Advise(_ITiledeckEvents* sink, std::uint32_t* cookie) {
  return events_.Advise(sink, cookie);
}

HRESULT FakeTiledeck::Unadvise(std::uint32_t cookie) { return events_.Unadvise(cookie); }

// Not logged: a question, not a command to the viewer.
HRESULT FakeTiledeck::GetShownTime(std::int32_t* pVal) {
  *pVal = shownTime_.value_or(0);
  // With no time scripted, 0 is written and S_FALSE is returned.
  return shownTime_ ? S_OK : S_FALSE;
}

}  // namespace korvelle::app::testing
