#pragma once
// The calendar control: the main program sets the shown year and month, puts the month's
// day mask, reads the picked day and enables or disables the control during playback.
// The control fires its events synchronously from inside these calls: the CurrentMonth put
// and the CurrentYear get fire MonthSelect, the DayState put fires DaySelect.
#include <cstdint>

#include "platform/unknown.h"

// DayState: bit n (0 to 30) set when day n + 1 of the shown month holds recordings; bit 31
// stands for no day. The mask carries no year or month of its own.

inline constexpr CLSID CLSID_Daygrid = MakeGuid("{540C4634-1103-4058-B541-5EB2020B9DEC}");
inline constexpr GUID LIBID_DAYGRIDACTXLib = MakeGuid("{45C2CF7B-015E-4DE5-B037-3798F0CED732}");
inline constexpr const char* kDaygridProgId = "DaygridActX.Daygrid";
inline constexpr const char* kDaygridVersionedProgId = "DaygridActX.Daygrid.1";

// Event sink; fired synchronously on the user-interface thread.
struct _IDaygridEvents {
  static constexpr IID kIid = MakeGuid("{E58BB73B-A402-4B7A-8F60-8C7409C9A8DF}");

  virtual void MonthSelect(std::int32_t nYear, std::int32_t nMonth) = 0;
  virtual void DaySelect(std::int32_t nDay) = 0;

 protected:
  ~_IDaygridEvents() = default;
};
inline constexpr IID DIID__IDaygridEvents = _IDaygridEvents::kIid;

struct IDaygrid : IUnknown {
  static constexpr IID kIid = MakeGuid("{BA25906F-1C7A-489F-BE32-496123101A3A}");

  virtual HRESULT get_DayState(std::uint32_t* pVal) = 0;
  // A non-zero mask selects its latest day in the shown month and fires DaySelect.
  virtual HRESULT put_DayState(std::uint32_t newVal) = 0;
  // Fires MonthSelect (shown year, shown month) after answering.
  virtual HRESULT get_CurrentYear(std::int32_t* pVal) = 0;
  virtual HRESULT put_CurrentYear(std::int32_t newVal) = 0;
  // The selected day when it lies in the shown month, else 0.
  virtual HRESULT get_CurrentDay(std::int32_t* pVal) = 0;
  virtual HRESULT EnableControl(std::int32_t bEnable) = 0;
  virtual HRESULT get_CurrentMonth(std::int32_t* pVal) = 0;
  // Fires MonthSelect (shown year, shown month).
  virtual HRESULT put_CurrentMonth(std::int32_t newVal) = 0;

  // The connection point of _IDaygridEvents.
  virtual HRESULT Advise(_IDaygridEvents* sink, std::uint32_t* cookie) = 0;
  virtual HRESULT Unadvise(std::uint32_t cookie) = 0;
};
inline constexpr IID IID_IDaygrid = IDaygrid::kIid;
