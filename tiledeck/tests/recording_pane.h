/*
 * Takes the single-channel viewer's place in tests. Most methods go through Call, Get or Put,
 * which append to log, store what they are given in the public fields, and answer S_OK or, for
 * Call, the HRESULT that failures holds for that name. Tests set the fields to shape answers, read
 * log and the fields afterwards, and fire events at every sink advised through events_.
 * SetFileData and Disconnect set and clear the file, and SetPlaybackMode may switch AudioSelect.
 */
#pragma once
// A single-channel viewer that records every call the multi-channel viewer makes on it,
// keeps the properties it is given, and fails the calls a test names.
#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/imonopane.h"
#include "platform/connection_point.h"
#include "platform/widget_control.h"

namespace korvelle::tiledeck::testing {

class RecordingPane final : public ComObject<IMonopane, IWidgetControl> {
 public:
  // Calls in order: "Play", "ChannelIndex=3", "SetFileData(path,123)", ...; gets are not
  // logged unless logGets.
  std::vector<std::string> log;
  bool logGets = false;
  // Looked up by the bare name Call gets, such as "SetFileData"; the property gets and puts never
  // fail.
  std::map<std::string, HRESULT> failures;  // by member name
  // The starting values match a viewer with nothing loaded: no channel or view, a "null" path and
  // time -1.
  int channelIndex = -1, viewIndex = -1, viewSelect = 0, audioSelect = 1;
  int displayWidth = 0, displayHeight = 0;
  std::string filePath = "null";
  std::int32_t timeOffset = -1;
  int videoProperty = 5, audioProperty = 10;
  // Counted even when the call fails, so a test can tell whether the host's cache spared a viewer
  // call.
  int videoGets = 0, audioGets = 0;
  // What SetPlaybackMode does to AudioSelect in a view cell, as the real pane does.
  bool switchesAudio = true;
  QWidget* widget = nullptr;

  // Empties only the log; fields, failures and counters keep their values.
  void Clear() { log.clear(); }
  void FireViewSelect(int v) { events_.Fire([&](_IMonopaneEvents* s) { s->ViewSelect(v); }); }
  void FireAudioSelect(int a) { events_.Fire([&](_IMonopaneEvents* s) { s->AudioSelect(a); }); }
  void FireEndOfStream() { events_.Fire([](_IMonopaneEvents* s) { s->EndOfStream(); }); }
  std::size_t Sinks() const { return events_.size(); }

  HRESULT get_ChannelIndex(int* p) override { return Get("ChannelIndex", p, channelIndex); }
  HRESULT put_ChannelIndex(int v) override { return Put("ChannelIndex", &channelIndex, v); }
  HRESULT get_ViewIndex(int* p) override { return Get("ViewIndex", p, viewIndex); }
  HRESULT put_ViewIndex(int v) override { return Put("ViewIndex", &viewIndex, v); }
  HRESULT get_ViewSelect(int* p) override { return Get("ViewSelect", p, viewSelect); }
  HRESULT put_ViewSelect(int v) override { return Put("ViewSelect", &viewSelect, v); }
  HRESULT get_AudioSelect(int* p) override { return Get("AudioSelect", p, audioSelect); }
  HRESULT put_AudioSelect(int v) override { return Put("AudioSelect", &audioSelect, v); }
  HRESULT get_DisplayWidth(int* p) override { return Get("DisplayWidth", p, displayWidth); }
  HRESULT put_DisplayWidth(int v) override { return Put("DisplayWidth", &displayWidth, v); }
  HRESULT get_DisplayHeight(int* p) override { return Get("DisplayHeight", p, displayHeight); }
  HRESULT put_DisplayHeight(int v) override { return Put("DisplayHeight", &displayHeight, v); }
  HRESULT get_FilePath(std::string* p) override {
    if (logGets) log.push_back("FilePath?");
    *p = filePath;
    return S_OK;
  }
  HRESULT get_TimeOffset(std::int32_t* p) override {
    if (logGets) log.push_back("TimeOffset?");
    *p = timeOffset;
    return S_OK;
  }
  HRESULT SetVaultkeeperObject(IUnknown*) override { return Call("SetVaultkeeperObject"); }
  HRESULT SetFileData(const std::string& path, std::int32_t time) override {
    // The log shows path and time, but a failure is still keyed by "SetFileData", and a failed
    // call keeps the old file.
    const HRESULT hr = Call("SetFileData", "SetFileData(" + path + "," + std::to_string(time) + ")");
    if (SUCCEEDED(hr)) {
      filePath = path;
      timeOffset = time;
    }
    return hr;
  }
  HRESULT SetPlaybackMode(int mode) override {
    const HRESULT hr = Call("SetPlaybackMode", "SetPlaybackMode(" + std::to_string(mode) + ")");
    // Only in a view cell (viewIndex not -1) with a file (timeOffset not -1) and audio on: mode 1
    // gives 2, any other mode gives 1. For example, view 0, time 123, audio 1 and mode 1 make it
    // 2.
    if (SUCCEEDED(hr) && switchesAudio && viewIndex != -1 && timeOffset != -1 && audioSelect != 0)
      audioSelect = mode == 1 ? 2 : 1;
    return hr;
  }
  HRESULT Connect() override { return Call("Connect"); }
  HRESULT Disconnect() override {
    const HRESULT hr = Call("Disconnect");
    if (SUCCEEDED(hr)) {
      // A disconnect leaves no file, as the starting values have.
      filePath = "null";
      timeOffset = -1;
    }
    return hr;
  }
  HRESULT Play() override { return Call("Play"); }
  HRESULT Pause() override { return Call("Pause"); }
  HRESULT Stop() override { return Call("Stop"); }
  HRESULT SetDisplaySize(int w, int h) override {
    const HRESULT hr =
        Call("SetDisplaySize", "SetDisplaySize(" + std::to_string(w) + "," + std::to_string(h) + ")");
    if (SUCCEEDED(hr)) {
      displayWidth = w;
      displayHeight = h;
    }
    return hr;
  }
  HRESULT GetVideoProperty(int n, int* p) override {
    ++videoGets;
    const HRESULT hr = Call("GetVideoProperty", "GetVideoProperty(" + std::to_string(n) + ")");
    *p = (n == 0 || n == 1) ? videoProperty : -1;
    return hr;
  }
  HRESULT SetVideoProperty(int n, int v) override {
    const HRESULT hr = Call("SetVideoProperty",
                            "SetVideoProperty(" + std::to_string(n) + "," + std::to_string(v) + ")");
    // The -1 reset leaves videoProperty as it was.
    if (SUCCEEDED(hr) && n >= 0) videoProperty = v;
    return hr;
  }
  HRESULT GetAudioProperty(int n, int* p) override {
    ++audioGets;
    const HRESULT hr = Call("GetAudioProperty", "GetAudioProperty(" + std::to_string(n) + ")");
    *p = audioSelect == 2 ? audioProperty : -1;
    return hr;
  }
  HRESULT SetAudioProperty(int n, int v) override {
    const HRESULT hr = Call("SetAudioProperty",
                            "SetAudioProperty(" + std::to_string(n) + "," + std::to_string(v) + ")");
    // A -1 reset stores 0, as the host's reset caches.
    if (SUCCEEDED(hr)) audioProperty = n == -1 ? 0 : v;
    return hr;
  }
  HRESULT put_DvrType(std::int32_t v) override {
    return Call("DvrType", "DvrType=" + std::to_string(v));
  }
  HRESULT Advise(_IMonopaneEvents* sink, std::uint32_t* cookie) override {
    return events_.Advise(sink, cookie);
  }
  HRESULT Unadvise(std::uint32_t cookie) override { return events_.Unadvise(cookie); }
  HRESULT GetShownTime(std::int32_t* pVal) override {
    *pVal = 0;
    // Always answers S_FALSE with 0.
    return S_FALSE;
  }

  QWidget* GetWidget(QWidget* parent) override {
    // Made once, under the first parent given; later calls return that widget whatever the parent.
    if (!widget) widget = new QWidget(parent);
    return widget;
  }

 private:
  HRESULT Call(const std::string& name, const std::string& entry = {}) {
    // The detailed entry is logged when given, and the bare name otherwise.
    log.push_back(entry.empty() ? name : entry);
    auto it = failures.find(name);
    return it == failures.end() ? S_OK : it->second;
  }
  HRESULT Get(const char* name, int* p, int value) {
    if (logGets) log.push_back(std::string(name) + "?");
    *p = value;
    return S_OK;
  }
  HRESULT Put(const char* name, int* field, int v) {
    // Stores without consulting failures, so puts always succeed.
    log.push_back(std::string(name) + "=" + std::to_string(v));
    *field = v;
    return S_OK;
  }

  ConnectionPoint<_IMonopaneEvents> events_;
};

}  // namespace korvelle::tiledeck::testing
