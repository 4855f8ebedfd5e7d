#pragma once
// The file manager's interface: it connects a medium and answers every question about
// recorded days, times, files and file positions. One object serves the user-interface thread
// and the stream source's threads at the same time.
#include <cstdint>
#include <string>

#include "platform/unknown.h"

inline constexpr CLSID CLSID_Vaultkeeper = MakeGuid("{7A9A61B9-14C9-4ED3-8029-5C88FA6F0345}");

struct IVaultkeeper : IUnknown {
  static constexpr IID kIid = MakeGuid("{16A1FAC1-760C-4BE2-8A59-F1ABF04043A3}");

  // DayState of that month: bit n set when day n + 1 holds recordings.
  virtual HRESULT GetDayState(std::int32_t year, std::int32_t month, std::uint32_t* dayState) = 0;
  // TimeState of that day of the month last asked for.
  virtual HRESULT GetTimeState(std::int32_t day, std::string* timeState) = 0;
  // FileData of that time of the day last asked for.
  virtual HRESULT GetFileData(std::int32_t hour, std::int32_t minute, std::int32_t second,
                              std::string* fileData) = 0;
  // Where the channel's records of that time begin; negative: none.
  virtual HRESULT GetPositionAtTime(const std::string& path, std::int32_t time,
                                    std::int32_t channel, std::int32_t* high,
                                    std::int32_t* low) = 0;
  // Where to go on backward from that time and position.
  virtual HRESULT GetPreviousPosition(const std::string& path, std::int32_t time,
                                      std::int32_t high, std::int32_t low, std::int32_t channel,
                                      std::int32_t* outHigh, std::int32_t* outLow) = 0;
  // Where the records go on after a block end.
  virtual HRESULT GetNextPosition(const std::string& path, std::int32_t time, std::int32_t high,
                                  std::int32_t low, std::int32_t channel, std::int32_t* outHigh,
                                  std::int32_t* outLow) = 0;
  virtual HRESULT ConnectMedia(std::int32_t mediaIndex) = 0;
  virtual HRESULT DisconnectMedia() = 0;
  virtual HRESULT GetDvrType(std::int32_t mediaIndex, std::int32_t* dvrType) = 0;
  virtual HRESULT GetDefaultChannel(std::int32_t* channel) = 0;
  // Seconds since 1970 of the date to show; below 1: none.
  virtual HRESULT GetRecordDate(std::int32_t* date) = 0;
};
inline constexpr IID IID_IVaultkeeper = IVaultkeeper::kIid;

namespace korvelle {

// A file position travels as two 32-bit halves; -2 as a 64-bit value means none.
inline constexpr std::int64_t kNoPosition = -2;

// The low half joins as unsigned, so offsets from 2 GiB up survive.
constexpr std::int64_t JoinPosition(std::int32_t high, std::int32_t low) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32) |
                                   static_cast<std::uint32_t>(low));
}
constexpr void SplitPosition(std::int64_t position, std::int32_t* high, std::int32_t* low) {
  const auto u = static_cast<std::uint64_t>(position);
  *high = static_cast<std::int32_t>(static_cast<std::uint32_t>(u >> 32));
  *low = static_cast<std::int32_t>(static_cast<std::uint32_t>(u));
}

}  // namespace korvelle
