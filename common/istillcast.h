#pragma once
// The frame export object: a modal dialog that exports the frames of one channel between two
// times of a day as captioned JPEG files, or confirms saving the shown frame. Created by the
// multi-channel viewer; runs on the GUI thread and returns when its dialog has ended.
#include <cstdint>
#include <string>

#include "platform/unknown.h"

inline constexpr CLSID CLSID_Stillcast = MakeGuid("{647E61A5-EE99-4699-BEFB-9B0252737B50}");
inline constexpr GUID LIBID_STILLCASTLib = MakeGuid("{C7F1E128-F9D4-4D63-8591-8A12AB0F0816}");
inline constexpr const char* kStillcastProgId = "Stillcast.Stillcast";
inline constexpr const char* kStillcastVersionedProgId = "Stillcast.Stillcast.1";

struct IStillcast : IUnknown {
  static constexpr IID kIid = MakeGuid("{98E8A131-328A-42CE-9932-2AF16A4C3B5B}");

  // bstrInputFile: the channel's backup file; DvrType 1 reads the long record layout, any
  // other value the short one; TimeOffset: a recording time whose date is used.
  // retVal: 1 when the user chose to save the current frame and confirmed, else 0.
  // S_OK once the dialog has run; E_FAIL when the file or its side file cannot be read.
  virtual HRESULT JpgConvert(const std::string& bstrInputFile, std::int32_t DvrType,
                             std::int32_t nChannelIndex, std::int32_t TimeOffset,
                             int* retVal) = 0;
};
inline constexpr IID IID_IStillcast = IStillcast::kIid;
