#pragma once
// The timeline control: the recorded intervals of one day for 16 channels, eight shown at a
// time on a 24-hour scale, and a time bar that follows playback. The main program is its only
// client; the control fires its events synchronously, often from inside the client's calls.
#include <cstdint>
#include <string>

#include "platform/unknown.h"

inline constexpr GUID LIBID_HOURLINEACTXLib = MakeGuid("{D0A89D63-2918-4C60-98E4-15DEE9BDD504}");
inline constexpr CLSID CLSID_Hourline = MakeGuid("{8FD452D0-7BE5-4F86-91D0-39607136F250}");
inline constexpr const char* kHourlineProgId = "HourlineActX.Hourline";
inline constexpr const char* kHourlineVersionedProgId = "HourlineActX.Hourline.1";

// Event sink, fired synchronously to every advised sink in advise order. Times of day are
// hour (0-24), minute, second.
struct _IHourlineEvents {
  static constexpr IID kIid = MakeGuid("{A0A40992-0FAE-4200-A521-EECAA9843010}");
  // The page moved to a new first channel.
  virtual void FirstChannelChange(int nChannelIndex) = 0;
  // A channel label was pressed (first channel of the page + row).
  virtual void ChannelSelect(int nChannelIndex) = 0;
  // An arrow key, or a time-bar drag released on a recorded time.
  virtual void StepPlay(int nHour, int nMin, int nSec) = 0;
  // 1 at a segment start, 2 at a segment end, 3 at an end inside another segment.
  virtual void BoundaryPosition(int nState) = 0;
  // 1 first start reached going backward, 2 last end reached going forward.
  virtual void EndPosition(int nState) = 0;

 protected:
  ~_IHourlineEvents() = default;
};
inline constexpr IID DIID__IHourlineEvents = _IHourlineEvents::kIid;

struct IHourline : IUnknown {
  static constexpr IID kIid = MakeGuid("{7B817BB6-0CCD-4629-A833-1BE5FFCA298B}");

  // The day's recordings: records of channel, start, end, type, each field closed by 0x1E.
  virtual HRESULT put_TimeState(const std::string& newVal) = 0;
  virtual HRESULT get_VisibleChannelGroup(std::uint32_t* pVal) = 0;
  // 0xFFFFFFFF keeps the mask and only re-applies the page.
  virtual HRESULT put_VisibleChannelGroup(std::uint32_t newVal) = 0;
  virtual HRESULT get_FirstChannel(int* pVal) = 0;
  // 0..8; anything else is refused with E_INVALIDARG.
  virtual HRESULT put_FirstChannel(int newVal) = 0;
  virtual HRESULT put_PlaybackMode(int newVal) = 0;
  virtual HRESULT GetTimeBarPosition(int* pHour, int* pMin, int* pSec) = 0;
  virtual HRESULT SetTimeBarPosition(int nHour, int nMin, int nSec) = 0;
  virtual HRESULT GoToFirst() = 0;
  virtual HRESULT GoToLast() = 0;
  // -1, -1, -1 when there is none.
  virtual HRESULT GetNextStartPosition(int* pHour, int* pMin, int* pSec) = 0;
  virtual HRESULT GetPrevEndPosition(int* pHour, int* pMin, int* pSec) = 0;
  // PlayDirection 0: segment end exclusive; any other value: inclusive.
  virtual HRESULT IsTimeBarPositionValid(int PlayDirection, std::int32_t* pIsValid) = 0;
  virtual HRESULT EnableControl(std::int32_t bEnable) = 0;
  virtual HRESULT SetDvrType(std::int32_t DvrType) = 0;
  // Writes the day of month into the shared playback block.
  virtual HRESULT SetDate(int nDate) = 0;

  // The connection point of _IHourlineEvents.
  virtual HRESULT Advise(_IHourlineEvents* sink, std::uint32_t* cookie) = 0;
  virtual HRESULT Unadvise(std::uint32_t cookie) = 0;
};
inline constexpr IID IID_IHourline = IHourline::kIid;
