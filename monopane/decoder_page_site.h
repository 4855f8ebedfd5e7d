#pragma once
// CDecoderPageSite: the site the pane gives the video decoder's property page. It answers
// IUnknown and IPropertyPageSite and does nothing else.
#include "monopane/property_page.h"

namespace monopane {

class CDecoderPageSite final : public korvelle::ComObject<IPropertyPageSite> {
 public:
  HRESULT OnStatusChange(std::uint32_t flags) override;
  HRESULT GetLocaleID(std::uint32_t* localeId) override;
  HRESULT GetPageContainer(IUnknown** container) override;
  HRESULT TranslateAccelerator(void* message) override;
};

}  // namespace monopane
