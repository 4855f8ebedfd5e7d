// The outside filters of the viewer's graph, served under the class ids the viewer creates
// them with: the video decoder and its property page, the audio decoder and the audio
// renderer.
#include "monopane/filters/adpcm_decoder.h"
#include "monopane/filters/audio_renderer.h"
#include "monopane/filters/divx_decoder.h"
#include "monopane/filters/divx_decoder_page.h"
#include "platform/module.h"

namespace {

const korvelle::ClassEntry kClasses[] = {
    {CLSID_DivxDecoder, nullptr, nullptr, "Video Decoder",
     &monopane::CreateElementFilter<monopane::CDivxDecoder>},
    {CLSID_DivxDecoderPage, nullptr, nullptr, "Video Decoder Property Page",
     &korvelle::CreateComObject<monopane::CDivxDecoderPage>},
    {CLSID_AdpcmDecoder, nullptr, nullptr, "Audio Decoder",
     &monopane::CreateElementFilter<monopane::CAdpcmDecoder>},
    {CLSID_DSoundRender, nullptr, nullptr, "Audio Renderer",
     &monopane::CreateElementFilter<monopane::CAudioRenderer>},
};

}  // namespace

KORVELLE_COMPONENT_MODULE(kClasses)
