#pragma once
// The multi-channel viewer: hosts the single-channel viewer in view cells, picks the shown
// channel's file out of a time's file data, passes play commands down and relays the
// viewer's events. The main program is its only client; everything runs on the GUI thread
// and events fire synchronously, often from inside the client's own calls.
#include <cstdint>
#include <string>

#include "platform/unknown.h"

inline constexpr CLSID CLSID_Tiledeck = MakeGuid("{1F47B44D-02CC-481C-8BF5-5F67F0AD1BB2}");
inline constexpr GUID LIBID_TILEDECKACTXLib = MakeGuid("{483F8F41-BF20-4ADA-8224-84979D4C6CC4}");
inline constexpr const char* kTiledeckProgId = "TiledeckActX.Tiledeck";
inline constexpr const char* kTiledeckVersionedProgId = "TiledeckActX.Tiledeck.1";

// Event sink, fired synchronously to every advised sink in advise order.
struct _ITiledeckEvents {
  static constexpr IID kIid = MakeGuid("{5F97C261-0A3A-4724-9738-5620845B7CD0}");

  // Fired by no component today; the main program still answers it.
  virtual void Reload() = 0;
  // The shown view ended its data while a play mode 1 to 4 was set.
  virtual void EndOfStream() = 0;
  // The view's audio state: 2 when Play found audio on, or what a speaker click asks for.
  virtual void AudioSelect(int nAudioSelect) = 0;

 protected:
  ~_ITiledeckEvents() = default;
};
inline constexpr IID DIID__ITiledeckEvents = _ITiledeckEvents::kIid;

struct ITiledeck : IUnknown {
  static constexpr IID kIid = MakeGuid("{9D590367-A295-4497-9F1F-7F5897FDF637}");

  // Records of channel, path and start time, each field closed by 0x1E.
  virtual HRESULT put_FileData(const std::string& newVal) = 0;
  virtual HRESULT put_PlaybackMode(int newVal) = 0;
  virtual HRESULT get_VisibleChannelGroup(std::uint32_t* pVal) = 0;
  virtual HRESULT put_ChannelSelect(int newVal) = 0;
  // Passed down to the viewer and the stream source; no reference is kept.
  virtual HRESULT SetVaultkeeperObject(IUnknown* pUnk) = 0;
  virtual HRESULT Connect() = 0;
  virtual HRESULT Disconnect() = 0;
  // S_FALSE when nothing is loaded or connected, or (view mode 1) the view has no
  // recording at the time.
  virtual HRESULT Play() = 0;
  // S_FALSE when nothing is loaded or connected.
  virtual HRESULT Pause() = 0;
  virtual HRESULT Stop() = 0;
  // 1, 4, 8 (nine cells), 16, or -1 for one centred 352 x 240 view.
  virtual HRESULT SetViewMode(int nViewMode) = 0;
  virtual HRESULT ShowNextChannels() = 0;
  // Steps a picture setting (0, 1; -1 restores the defaults) on the 0 to 10 scale.
  virtual HRESULT VideoPropertyIncrement(int nProperty, int nIncrement, int* pVal) = 0;
  // Steps the volume (0; -1 mutes).
  virtual HRESULT AudioPropertyIncrement(int nProperty, int nIncrement, int* pVal) = 0;
  virtual HRESULT put_DvrType(std::int32_t newVal) = 0;
  virtual HRESULT Print() = 0;
  virtual HRESULT Save() = 0;

  // The connection point of _ITiledeckEvents.
  virtual HRESULT Advise(_ITiledeckEvents* sink, std::uint32_t* cookie) = 0;
  virtual HRESULT Unadvise(std::uint32_t cookie) = 0;

  // The recording time (seconds since 1970) of the frame the view shows, shown in the last
  // run of its file or kept from the file before while this one has shown none; S_FALSE,
  // and 0, when there is none of either or nothing is loaded.
  virtual HRESULT GetShownTime(std::int32_t* pVal) = 0;
};
inline constexpr IID IID_ITiledeck = ITiledeck::kIid;
