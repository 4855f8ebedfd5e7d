#pragma once
// The "Video Decoder": MPEG-4 frames in, raw pictures out, one frame out per frame in (one
// decoding thread), through a picture-settings stage. The bin is
//   avdec_mpeg4 max-threads=1 ! videobalance ! videoconvert
// Its settings are trackbar positions -128..127 kept in the registry values of the decoder
// ("Brightness", "Contrast", "Saturation", "Disable Logo" under HKEY_CURRENT_USER
// "Software\DivXNetworks\DivX4Windows"): a new decoder starts from them, so the settings
// survive a decoder replacement; the property page writes them.
#include <cstdint>

#include "monopane/filters/element_filter.h"

namespace monopane {

inline constexpr const char* kDivxKey = "Software\\DivXNetworks\\DivX4Windows";

struct DivxSettings {
  int brightness = 0;  // each -128..127
  int contrast = 0;
  int saturation = 0;
  int disableLogo = 1;
};

// Reads the registry values (absent values read as the defaults, positions clamped).
DivxSettings ReadDivxSettings();
void WriteDivxSettings(const DivxSettings& settings);
// Writes the defaults when the decoder's key already exists; a missing key stays missing.
void WriteDivxDefaults();

struct IDivxDecoderSettings : IUnknown {
  static constexpr IID kIid = MakeGuid("{4A0C9E3B-62D1-4F58-8B7E-0D3A95C61F27}");
  virtual HRESULT GetSettings(DivxSettings* settings) = 0;
  // Takes the settings on at once (any thread) and keeps them in the registry.
  virtual HRESULT SetSettings(const DivxSettings& settings) = 0;
};
inline constexpr IID IID_IDivxDecoderSettings = IDivxDecoderSettings::kIid;

class CDivxDecoder final : public CElementFilter<IDivxDecoderSettings> {
 public:
  CDivxDecoder();
  HRESULT CreationError() const { return E_FAIL; }

  HRESULT GetSettings(DivxSettings* settings) override;
  HRESULT SetSettings(const DivxSettings& settings) override;

 private:
  void ApplyToBalance();
  GstElement* balance_ = nullptr;  // inside the bin
  DivxSettings settings_;
};

}  // namespace monopane
