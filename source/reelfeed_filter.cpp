/*
 * Hands the component's file-loading and control calls on to the source behind the single reelfeed
 * element it makes at construction, and returns the source's result; the media type arguments are
 * ignored.
 */
#include "source/reelfeed_filter.h"

#include "source/reelfeed_element.h"
#include "source/reelfeed_source.h"

namespace korvelle {

// Registers the factory if needed and makes the element; an element that yields no source fails
// construction, so the other methods use source_ without checking it.
HRESULT CReelfeedFilter::FinalConstruct() {
  const HRESULT hr = MakeElement("reelfeed", &RegisterReelfeed);
  if (FAILED(hr)) return hr;
  source_ = ReelfeedSourceOf(GetElement());
  return source_ ? S_OK : E_FAIL;
}

HRESULT CReelfeedFilter::Load(const char* pszFileName, const AM_MEDIA_TYPE*) {
  return source_->Load(pszFileName);
}

// Always reports no file name, even after a successful Load.
HRESULT CReelfeedFilter::GetCurFile(char** ppszFileName, AM_MEDIA_TYPE*) {
  if (!ppszFileName) return E_POINTER;
  *ppszFileName = nullptr;
  return S_OK;
}

HRESULT CReelfeedFilter::SetTimeOffset(std::int32_t lTimeOffset) {
  return source_->SetTimeOffset(lTimeOffset);
}
HRESULT CReelfeedFilter::SetPlaybackMode(int nMode) { return source_->SetPlaybackMode(nMode); }
HRESULT CReelfeedFilter::GetAudioSelect(int* pnAudioSelect) {
  return source_->GetAudioSelect(pnAudioSelect);
}
HRESULT CReelfeedFilter::SetAudioSelect(int nAudioSelect) {
  return source_->SetAudioSelect(nAudioSelect);
}
HRESULT CReelfeedFilter::SetVaultkeeperObject(IUnknown* pVaultkeeper) {
  return source_->SetVaultkeeperObject(pVaultkeeper);
}
HRESULT CReelfeedFilter::SetDvrType(std::int32_t lDvrType) {
  return source_->SetDvrType(lDvrType);
}
HRESULT CReelfeedFilter::SetChannelIndex(int nChannelIndex) {
  return source_->SetChannelIndex(nChannelIndex);
}

}  // namespace korvelle
