#pragma once
// The component object of CLSID_Reelfeed: owns one "reelfeed" element and answers
// IReelfeedControl and IFileSourceFilter for it.
#include "common/ireelfeed_control.h"
#include "platform/media_element.h"

namespace korvelle {

class CReelfeedSource;

class CReelfeedFilter final : public MediaElementObject<IReelfeedControl, IFileSourceFilter> {
 public:
  HRESULT FinalConstruct() override;

  HRESULT Load(const char* pszFileName, const AM_MEDIA_TYPE* pmt) override;
  HRESULT GetCurFile(char** ppszFileName, AM_MEDIA_TYPE* pmt) override;

  HRESULT SetTimeOffset(std::int32_t lTimeOffset) override;
  HRESULT SetPlaybackMode(int nMode) override;
  HRESULT GetAudioSelect(int* pnAudioSelect) override;
  HRESULT SetAudioSelect(int nAudioSelect) override;
  HRESULT SetVaultkeeperObject(IUnknown* pVaultkeeper) override;
  HRESULT SetDvrType(std::int32_t lDvrType) override;
  HRESULT SetChannelIndex(int nChannelIndex) override;

 private:
  CReelfeedSource* source_ = nullptr;  // lives as long as the element this object owns
};

}  // namespace korvelle
