#pragma once
// The stream source Reelfeed: its class id, its private control interface and the file-loading
// interface it answers. The viewer creates it by class id (a media element component,
// platform/media_element.h), puts its element into the pipeline, loads a file through
// IFileSourceFilter and drives it through IReelfeedControl. The element's source pads are
// "1" (video, MPEG-4 frames) and "2" (audio, G.726 blocks).
#include <cstdint>

#include "platform/unknown.h"

inline constexpr CLSID CLSID_Reelfeed = MakeGuid("{0739445F-9C0E-426A-8283-20DAD6091C62}");

// A media type; the source ignores the one given to Load and never fills one.
struct AM_MEDIA_TYPE;

struct IFileSourceFilter : IUnknown {
  static constexpr IID kIid = MakeGuid("{56A868A6-0AD4-11CE-B03A-0020AF0BA770}");

  // Loads an 8-bit path (UTF-8 bytes). E_POINTER for a null name; otherwise S_OK, also when
  // the file cannot be opened: the next run then ends at once with end of stream. Resets the
  // time, the channel and the audio selection. Only while the pipeline is below PAUSED.
  virtual HRESULT Load(const char* pszFileName, const AM_MEDIA_TYPE* pmt) = 0;
  // E_POINTER for a null name pointer; otherwise sets the name to null and answers S_OK.
  virtual HRESULT GetCurFile(char** ppszFileName, AM_MEDIA_TYPE* pmt) = 0;
};
inline constexpr IID IID_IFileSourceFilter = IFileSourceFilter::kIid;

struct IReelfeedControl : IUnknown {
  static constexpr IID kIid = MakeGuid("{B2ACA5D8-32E6-4C23-B869-3ADD81CF33F6}");

  // The recording time (seconds since 1970) the next run starts from; also written to the
  // shared playback block's CurrentTime, with ShowFrames 1.
  virtual HRESULT SetTimeOffset(std::int32_t lTimeOffset) = 0;
  // PlaybackMode 0-8.
  virtual HRESULT SetPlaybackMode(int nMode) = 0;
  virtual HRESULT GetAudioSelect(int* pnAudioSelect) = 0;
  // 2 lets the audio pad deliver in play mode 1.
  virtual HRESULT SetAudioSelect(int nAudioSelect) = 0;
  // The file manager the runs ask for positions, kept without a reference of its own: the
  // caller keeps it alive for as long as the source may run.
  virtual HRESULT SetVaultkeeperObject(IUnknown* pVaultkeeper) = 0;
  // 2: the short record layout; any other value: the long one.
  virtual HRESULT SetDvrType(std::int32_t lDvrType) = 0;
  // 0-based channel.
  virtual HRESULT SetChannelIndex(int nChannelIndex) = 0;
};
inline constexpr IID IID_IReelfeedControl = IReelfeedControl::kIid;
