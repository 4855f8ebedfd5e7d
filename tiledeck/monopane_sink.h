#pragma once
// CMonopaneSink: receives one viewer's events and hands them to the panel at once. It lives
// exactly as long as its host and unadvises itself when it goes.
#include <cstdint>

#include "common/imonopane.h"
#include "platform/unknown.h"

namespace korvelle::tiledeck {

class CTiledeckPanel;

class CMonopaneSink final : public _IMonopaneEvents {
 public:
  CMonopaneSink(CTiledeckPanel* panel, IMonopane* monopane);
  ~CMonopaneSink();
  CMonopaneSink(const CMonopaneSink&) = delete;
  CMonopaneSink& operator=(const CMonopaneSink&) = delete;

  static constexpr std::uint32_t kNotAdvised = 0xFEFEFEFE;
  bool Advised() const { return cookie_ != kNotAdvised; }

  void ViewSelect(int nViewSelect) override;
  void AudioSelect(int nAudioSelect) override;
  void EndOfStream() override;

 private:
  int Channel();

  std::uint32_t cookie_ = kNotAdvised;
  CTiledeckPanel* panel_;
  ComPtr<IMonopane> monopane_;
};

}  // namespace korvelle::tiledeck
