#pragma once
// CStillcast: the frame export object. JpgConvert runs the export dialog for one backup file,
// channel and day on the calling (user-interface) thread and returns when it has ended. It
// keeps no state between calls.
#include "common/istillcast.h"

namespace korvelle::stillcast {

class CStillcast final : public ComObject<IStillcast> {
 public:
  // retVal is 0 on every failure: no such backup file (or a path the system cannot open), no
  // span side file, a negative TimeOffset, no application to show the dialog in.
  HRESULT JpgConvert(const std::string& bstrInputFile, std::int32_t DvrType,
                     std::int32_t nChannelIndex, std::int32_t TimeOffset, int* retVal) override;
};

}  // namespace korvelle::stillcast
