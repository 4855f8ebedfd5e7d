#pragma once
// The single-channel viewer: shows one channel of one backup file. The multi-channel viewer
// creates it by ProgID, places its widget (IWidgetControl), hands it a file and a time, the
// play mode and the play commands, and sinks its events. Everything runs on the GUI thread.
#include <cstdint>
#include <string>

#include "platform/unknown.h"

inline constexpr CLSID CLSID_Monopane = MakeGuid("{F9F23A3A-A0BF-4016-80E5-614B121219B6}");
inline constexpr GUID LIBID_MONOPANEACTXLib = MakeGuid("{A0D79B50-F45E-4171-BAF1-BCF738F67438}");
inline constexpr const char* kMonopaneProgId = "MonopaneActX.Monopane";
inline constexpr const char* kMonopaneVersionedProgId = "MonopaneActX.Monopane.1";

// Event sink; fired synchronously to every advised sink in advise order. A sink may call
// back into the pane, unadvise, or release the pane from inside an event.
struct _IMonopaneEvents {
  static constexpr IID kIid = MakeGuid("{6E048A1E-07EF-4D52-9913-D3BA8C9B25E8}");

  // 1 after a click, 2 after a double click on the pane.
  virtual void ViewSelect(int nViewSelect) = 0;
  // A click on the speaker box while playing: the host is asked to put AudioSelect to this
  // value (2 on, 1 off); the pane itself changes nothing.
  virtual void AudioSelect(int nAudioSelect) = 0;
  // The graph completed; the pane has already stopped.
  virtual void EndOfStream() = 0;

 protected:
  ~_IMonopaneEvents() = default;
};
inline constexpr IID DIID__IMonopaneEvents = _IMonopaneEvents::kIid;

struct IMonopane : IUnknown {
  static constexpr IID kIid = MakeGuid("{E7368E7B-B8C5-4A9B-BEC2-13BB90204999}");

  virtual HRESULT get_ChannelIndex(int* pVal) = 0;
  virtual HRESULT put_ChannelIndex(int newVal) = 0;
  // -1: in no view cell (an audio switch or a size change then leaves the graph stopped).
  virtual HRESULT get_ViewIndex(int* pVal) = 0;
  virtual HRESULT put_ViewIndex(int newVal) = 0;
  // 0 not selected, 1 clicked, 2 double-clicked; the put redraws the frame.
  virtual HRESULT get_ViewSelect(int* pVal) = 0;
  virtual HRESULT put_ViewSelect(int newVal) = 0;
  // 0 no audio renderer, 1 audio off, 2 audio on.
  virtual HRESULT get_AudioSelect(int* pVal) = 0;
  // Switches the audio branch: stops, rewires and (in a view cell) runs the graph. Passes on
  // the graph's failure when the branch cannot be wired, E_UNEXPECTED when the graph does
  // not stop; the old value is kept then.
  virtual HRESULT put_AudioSelect(int newVal) = 0;
  virtual HRESULT get_DisplayWidth(int* pVal) = 0;
  virtual HRESULT put_DisplayWidth(int newVal) = 0;
  virtual HRESULT get_DisplayHeight(int* pVal) = 0;
  virtual HRESULT put_DisplayHeight(int newVal) = 0;
  // "null" when no file is given.
  virtual HRESULT get_FilePath(std::string* pVal) = 0;
  // Seconds since 1970; -1 when no file is given.
  virtual HRESULT get_TimeOffset(std::int32_t* pVal) = 0;
  // Passed on to the stream source; the pane keeps nothing.
  virtual HRESULT SetVaultkeeperObject(IUnknown* pUnk) = 0;
  // "null": no file (the No Data picture).
  virtual HRESULT SetFileData(const std::string& bstrFilePath, std::int32_t lTimeOffset) = 0;
  virtual HRESULT SetPlaybackMode(int nMode) = 0;
  virtual HRESULT Connect() = 0;
  virtual HRESULT Disconnect() = 0;
  virtual HRESULT Play() = 0;
  virtual HRESULT Pause() = 0;
  virtual HRESULT Stop() = 0;
  // Places the video window one pixel inside this size.
  virtual HRESULT SetDisplaySize(int nDisplayWidth, int nDisplayHeight) = 0;
  // Picture settings 0 and 1 on the 0 to 10 scale; -1 when not found.
  virtual HRESULT GetVideoProperty(int nProperty, int* pVal) = 0;
  // nProperty -1 resets every picture setting.
  virtual HRESULT SetVideoProperty(int nProperty, int newVal) = 0;
  // Volume on the 0 to 10 scale; -1 unless a file is loaded and audio is on.
  virtual HRESULT GetAudioProperty(int nProperty, int* pVal) = 0;
  // nProperty -1 mutes.
  virtual HRESULT SetAudioProperty(int nProperty, int newVal) = 0;
  virtual HRESULT put_DvrType(std::int32_t newVal) = 0;

  // The connection point of _IMonopaneEvents.
  virtual HRESULT Advise(_IMonopaneEvents* sink, std::uint32_t* cookie) = 0;
  virtual HRESULT Unadvise(std::uint32_t cookie) = 0;

  // The recording time (seconds since 1970) of the frame on screen, shown in the last run of
  // the loaded file, or kept from the file before while this one has shown none; S_FALSE,
  // and 0, when there is none of either.
  virtual HRESULT GetShownTime(std::int32_t* pVal) = 0;
};
inline constexpr IID IID_IMonopane = IMonopane::kIid;
