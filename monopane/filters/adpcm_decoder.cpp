/*
 * Wraps an avdec_g726 element; without one, creating the filter reports E_FAIL.
 */
#include "monopane/filters/adpcm_decoder.h"

namespace monopane {

CAdpcmDecoder::CAdpcmDecoder() {
  if (GstElement* e = gst_element_factory_make("avdec_g726", nullptr)) Adopt(e);
}

}  // namespace monopane
