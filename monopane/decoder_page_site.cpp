/*
 * A minimal property page site: status changes are accepted and ignored, the locale is reported as
 * 0, and no page container or accelerator handling is offered.
 */
#include "monopane/decoder_page_site.h"

namespace monopane {

HRESULT CDecoderPageSite::OnStatusChange(std::uint32_t) { return S_OK; }

HRESULT CDecoderPageSite::GetLocaleID(std::uint32_t* localeId) {
  if (!localeId) return E_POINTER;
  *localeId = 0;
  return S_OK;
}

HRESULT CDecoderPageSite::GetPageContainer(IUnknown** container) {
  // The out parameter is cleared before E_NOTIMPL, so the caller never reads a stale pointer.
  if (container) *container = nullptr;
  return E_NOTIMPL;
}

HRESULT CDecoderPageSite::TranslateAccelerator(void*) { return E_NOTIMPL; }

}  // namespace monopane
