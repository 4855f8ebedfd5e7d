/*
 * Keeps the video decoder's picture settings in registry values under the current user and builds
 * the decoding bin. The constructor makes the bin, finds its videobalance stage, loads the stored
 * settings and applies them to that stage. SetSettings clamps new settings, applies them at once
 * and writes them back, so a decoder made later starts from the same values. WriteDivxDefaults
 * resets the stored values only when the key already holds one of them.
 */
#include "monopane/filters/divx_decoder.h"

#include <algorithm>

#include "platform/registry.h"

namespace monopane {
namespace {

using korvelle::Hive;
using korvelle::Registry;

// Keeps a position in trackbar range, e.g. 300 becomes 127 and -200 becomes -128.
int ClampPosition(int v) { return std::clamp(v, -128, 127); }

int ReadValue(const char* name, int fallback) {
  const auto v = Registry::GetDword(Hive::CurrentUser, kDivxKey, name);
  // The value is stored as an unsigned DWORD, and reading it through int32_t brings negatives
  // back, e.g. 0xFFFFFF80 reads as -128. An absent value gives the fallback.
  return v ? static_cast<int>(static_cast<std::int32_t>(*v)) : fallback;
}

}  // namespace

DivxSettings ReadDivxSettings() {
  DivxSettings s;
  s.brightness = ClampPosition(ReadValue("Brightness", 0));
  s.contrast = ClampPosition(ReadValue("Contrast", 0));
  s.saturation = ClampPosition(ReadValue("Saturation", 0));
  // Disable Logo is not clamped, so any stored value passes through.
  s.disableLogo = ReadValue("Disable Logo", 1);
  return s;
}

void WriteDivxSettings(const DivxSettings& s) {
  // Negative positions are stored as their two's-complement bit pattern, e.g. -1 as 0xFFFFFFFF,
  // which ReadValue turns back into -1.
  Registry::SetDword(Hive::CurrentUser, kDivxKey, "Brightness", static_cast<std::uint32_t>(s.brightness));
  Registry::SetDword(Hive::CurrentUser, kDivxKey, "Contrast", static_cast<std::uint32_t>(s.contrast));
  Registry::SetDword(Hive::CurrentUser, kDivxKey, "Saturation", static_cast<std::uint32_t>(s.saturation));
  Registry::SetDword(Hive::CurrentUser, kDivxKey, "Disable Logo", static_cast<std::uint32_t>(s.disableLogo));
}

void WriteDivxDefaults() {
  // The registry layer has no empty keys: a key exists when one of its values does.
  bool exists = false;
  // A value of either type makes the key exist, so both DWORD and string values are checked. The
  // short-circuit stops the lookups once one is found.
  for (const char* name : {"Brightness", "Contrast", "Saturation", "Disable Logo"}) {
    exists = exists || Registry::GetDword(Hive::CurrentUser, kDivxKey, name) ||
             Registry::GetString(Hive::CurrentUser, kDivxKey, name);
  }
  // DivxSettings{} has all three positions at 0 and disableLogo at 1.
  if (exists) WriteDivxSettings(DivxSettings{});
}

CDivxDecoder::CDivxDecoder() {
  GError* error = nullptr;
  GstElement* bin = gst_parse_bin_from_description(
      "avdec_mpeg4 max-threads=1 ! videobalance name=balance ! videoconvert", TRUE, &error);
  if (error) g_error_free(error);
  // Without the bin the filter has no element, so CreateElementFilter reports E_FAIL.
  if (!bin) return;
  Adopt(bin);
  balance_ = gst_bin_get_by_name(GST_BIN(bin), "balance");
  if (balance_) gst_object_unref(balance_);  // the bin keeps it alive
  settings_ = ReadDivxSettings();
  ApplyToBalance();
}

void CDivxDecoder::ApplyToBalance() {
  // With an unnamed balance stage, only settings_ changes. Example mappings: brightness 127 gives
  // about 0.498, contrast -128 gives 0.0, and saturation 127 gives about 1.99.
  if (!balance_) return;
  // Positions -128..127 around the neutral 0: brightness -0.5..0.5, contrast and saturation
  // 0..2 (1 neutral).
  g_object_set(balance_, "brightness", settings_.brightness / 255.0, "contrast",
               1.0 + settings_.contrast / 128.0, "saturation", 1.0 + settings_.saturation / 128.0,
               nullptr);
}

HRESULT CDivxDecoder::GetSettings(DivxSettings* settings) {
  if (!settings) return E_POINTER;
  *settings = settings_;
  return S_OK;
}

HRESULT CDivxDecoder::SetSettings(const DivxSettings& settings) {
  // The whole struct is copied first, so disableLogo is taken unchanged and only the positions are
  // clamped.
  settings_ = settings;
  settings_.brightness = ClampPosition(settings.brightness);
  settings_.contrast = ClampPosition(settings.contrast);
  settings_.saturation = ClampPosition(settings.saturation);
  ApplyToBalance();
  // The clamped values are what get stored, so the next decoder reads back exactly what this one
  // shows.
  WriteDivxSettings(settings_);
  return S_OK;
}

}  // namespace monopane
