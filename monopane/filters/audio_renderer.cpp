#include "monopane/filters/audio_renderer.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace monopane {
namespace {

bool IsFakeSink(const GValue* item, gpointer) {
  auto* e = GST_ELEMENT(g_value_get_object(item));
  GstElementFactory* f = gst_element_get_factory(e);
  return f && std::string(GST_OBJECT_NAME(f)) == "fakesink";
}

bool HasFakeSink(GstElement* bin) {
  GstIterator* it = gst_bin_iterate_recurse(GST_BIN(bin));
  GValue found = G_VALUE_INIT;
  const bool any = gst_iterator_find_custom(
      it, [](gconstpointer item, gconstpointer) -> gint {
        return IsFakeSink(static_cast<const GValue*>(item), nullptr) ? 0 : 1;
      },
      &found, nullptr);
  if (any) g_value_unset(&found);
  gst_iterator_free(it);
  return any;
}

}  // namespace

CAudioRenderer::CAudioRenderer() {
  const char* env = std::getenv("KORVELLE_AUDIO_SINK");
  const std::string sink = env && *env ? env : "autoaudiosink";
  if (sink == "none") return;
  const bool fakeAsked = sink.find("fakesink") != std::string::npos;
  const std::string description = "audioconvert ! audioresample ! volume name=volume ! " + sink;
  GError* error = nullptr;
  GstElement* bin = gst_parse_bin_from_description(description.c_str(), TRUE, &error);
  if (error) g_error_free(error);
  if (!bin) return;
  gst_object_ref_sink(bin);
  // The output opens when it reaches READY; one that does not, or that turns out to be a
  // stand-in fake sink, is no audio output.
  const bool ready = gst_element_set_state(bin, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
  const bool usable = ready && (fakeAsked || !HasFakeSink(bin));
  gst_element_set_state(bin, GST_STATE_NULL);
  if (usable) {
    // The bin commits its own state changes, so a sink that waits for data it never gets
    // does not keep the graph from pausing.
    g_object_set(bin, "async-handling", TRUE, nullptr);
    Adopt(bin);
    volume_ = gst_bin_get_by_name(GST_BIN(bin), "volume");
    if (volume_) gst_object_unref(volume_);  // the bin keeps it alive
  }
  gst_object_unref(bin);
}

HRESULT CAudioRenderer::put_Volume(long volume) {
  if (volume < -10000 || volume > 0) return E_INVALIDARG;
  if (!volume_) return E_NOTIMPL;
  const double linear = volume <= -10000 ? 0.0 : std::pow(10.0, volume / 2000.0);
  g_object_set(volume_, "volume", linear, nullptr);
  return S_OK;
}

HRESULT CAudioRenderer::get_Volume(long* volume) {
  if (!volume) return E_POINTER;
  if (!volume_) return E_NOTIMPL;
  double linear = 1.0;
  g_object_get(volume_, "volume", &linear, nullptr);
  *volume = linear <= 1e-5 ? -10000 : std::lround(std::max(-10000.0, std::min(0.0, 2000.0 * std::log10(linear))));
  return S_OK;
}

}  // namespace monopane
