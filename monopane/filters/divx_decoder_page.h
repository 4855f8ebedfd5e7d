#pragma once
// The video decoder's property page: a dialog with three trackbars (brightness, contrast,
// saturation; positions -128..127), the "Disable Logo" check box and a "Default" button.
// The dialog's controls are its direct children in that order, so a caller may find them
// by walking the dialog's children. Apply hands the dialog's values to the decoder.
#include <QPointer>

#include "monopane/filters/divx_decoder.h"
#include "monopane/property_page.h"

class QCheckBox;
class QDialog;
class QSlider;

namespace monopane {

class CDivxDecoderPage final : public korvelle::ComObject<IPropertyPage> {
 public:
  HRESULT SetPageSite(IPropertyPageSite* site) override;
  HRESULT Activate(QWidget* parent, const PageRect& rect, bool modal) override;
  HRESULT Deactivate() override;
  HRESULT SetObjects(std::uint32_t count, IUnknown** objects) override;
  HRESULT Apply() override;

 private:
  ~CDivxDecoderPage() override;
  void Show(const DivxSettings& settings);

  korvelle::ComPtr<IPropertyPageSite> site_;
  korvelle::ComPtr<IDivxDecoderSettings> decoder_;
  QPointer<QDialog> dialog_;
  QSlider* sliders_[3] = {};
  QCheckBox* logo_ = nullptr;
};

}  // namespace monopane
