#pragma once
// A filter's property page and the site that hosts it. The page makes its dialog as a child
// widget of the window given to Activate; its controls are that dialog's children.
#include <cstdint>

#include "platform/unknown.h"

class QWidget;

struct IPropertyPageSite : IUnknown {
  static constexpr IID kIid = MakeGuid("{B196B28C-BAB4-101A-B69C-00AA00341D07}");
  virtual HRESULT OnStatusChange(std::uint32_t flags) = 0;
  virtual HRESULT GetLocaleID(std::uint32_t* localeId) = 0;
  virtual HRESULT GetPageContainer(IUnknown** container) = 0;
  virtual HRESULT TranslateAccelerator(void* message) = 0;
};
inline constexpr IID IID_IPropertyPageSite = IPropertyPageSite::kIid;

struct PageRect {
  int left, top, right, bottom;
};

struct IPropertyPage : IUnknown {
  static constexpr IID kIid = MakeGuid("{B196B28D-BAB4-101A-B69C-00AA00341D07}");
  virtual HRESULT SetPageSite(IPropertyPageSite* site) = 0;
  // Makes the page's dialog, hidden, as a child of parent over rect.
  virtual HRESULT Activate(QWidget* parent, const PageRect& rect, bool modal) = 0;
  // Destroys the dialog.
  virtual HRESULT Deactivate() = 0;
  // The objects whose settings the page edits; 0 objects releases them.
  virtual HRESULT SetObjects(std::uint32_t count, IUnknown** objects) = 0;
  // Hands the dialog's values to the objects.
  virtual HRESULT Apply() = 0;
};
inline constexpr IID IID_IPropertyPage = IPropertyPage::kIid;
