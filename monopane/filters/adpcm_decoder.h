#pragma once
// The "Audio Decoder": G.726 ADPCM blocks in, raw audio out (avdec_g726).
#include "monopane/filters/element_filter.h"

namespace monopane {

class CAdpcmDecoder final : public CElementFilter<> {
 public:
  CAdpcmDecoder();
  HRESULT CreationError() const { return E_FAIL; }
};

}  // namespace monopane
