/*
 * Property page for the video decoder's settings. SetObjects binds the first object's
 * IDivxDecoderSettings, and Activate builds a Qt dialog with three sliders, a check box and a
 * Default button, then fills them from the bound decoder. Show copies settings into the controls,
 * and Apply reads the controls back and hands them to SetSettings. Deactivate deletes the dialog
 * and clears the control pointers, so Activate may build it again.
 */
#include "monopane/filters/divx_decoder_page.h"

#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

namespace monopane {

// dialog_ is a QPointer, so if the parent has already destroyed the dialog, data() is null and the
// delete does nothing.
CDivxDecoderPage::~CDivxDecoderPage() { delete dialog_.data(); }

HRESULT CDivxDecoderPage::SetPageSite(IPropertyPageSite* site) {
  site_ = korvelle::ComPtr<IPropertyPageSite>(site);
  return S_OK;
}

HRESULT CDivxDecoderPage::SetObjects(std::uint32_t count, IUnknown** objects) {
  // A count of zero only unbinds the decoder. An open dialog keeps its values, and Apply then does
  // nothing.
  if (count == 0) {
    decoder_.Reset();
    return S_OK;
  }
  if (!objects || !objects[0]) return E_POINTER;
  korvelle::ComPtr<IDivxDecoderSettings> decoder;
  // Only the first object is used. Any others are ignored.
  const HRESULT hr = objects[0]->QueryInterface(IID_IDivxDecoderSettings, decoder.PutVoid());
  if (FAILED(hr)) return hr;
  decoder_ = decoder;
  // While the dialog is open, its controls are refreshed from the newly bound decoder.
  if (dialog_) {
    DivxSettings s;
    decoder_->GetSettings(&s);
    Show(s);
  }
  return S_OK;
}

HRESULT CDivxDecoderPage::Activate(QWidget* parent, const PageRect& rect, bool) {
  if (!parent) return E_POINTER;
  // A second Activate without a Deactivate in between is refused.
  if (dialog_) return E_UNEXPECTED;
  auto* dialog = new QDialog(parent, Qt::Widget);
  dialog->setObjectName("DivxDecoderPage");
  // PageRect edges become a size, e.g. left 10 and right 210 give a width of 200.
  dialog->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  auto* grid = new QGridLayout(dialog);
  // This order fixes the sliders_ indices that Show and Apply rely on.
  const char* names[3] = {"Brightness", "Contrast", "Saturation"};
  for (int i = 0; i < 3; ++i) {
    grid->addWidget(new QLabel(names[i], dialog), i, 0);
    sliders_[i] = new QSlider(Qt::Horizontal, dialog);
    sliders_[i]->setRange(-128, 127);
    grid->addWidget(sliders_[i], i, 1);
  }
  logo_ = new QCheckBox("Disable Logo", dialog);
  grid->addWidget(logo_, 3, 0, 1, 2);
  auto* reset = new QPushButton("Default", dialog);
  grid->addWidget(reset, 4, 1);
  // Default resets only the controls. The decoder changes only on Apply.
  QObject::connect(reset, &QPushButton::clicked, dialog, [this] { Show(DivxSettings{}); });
  // This is set before Show, since Show returns early when there is no dialog.
  dialog_ = dialog;
  DivxSettings s;
  // Without a bound decoder, the controls show the default settings.
  if (decoder_) decoder_->GetSettings(&s);
  Show(s);
  return S_OK;
}

void CDivxDecoderPage::Show(const DivxSettings& s) {
  if (!dialog_) return;
  sliders_[0]->setValue(s.brightness);
  sliders_[1]->setValue(s.contrast);
  sliders_[2]->setValue(s.saturation);
  logo_->setChecked(s.disableLogo != 0);
}

HRESULT CDivxDecoderPage::Deactivate() {
  // Deleting the dialog also deletes its child controls, so their raw pointers are cleared below.
  delete dialog_.data();
  dialog_ = nullptr;
  for (QSlider*& s : sliders_) s = nullptr;
  logo_ = nullptr;
  return S_OK;
}

HRESULT CDivxDecoderPage::Apply() {
  // With no dialog or no decoder there is nothing to hand over, which still counts as success.
  if (!dialog_ || !decoder_) return S_OK;
  DivxSettings s;
  s.brightness = sliders_[0]->value();
  s.contrast = sliders_[1]->value();
  s.saturation = sliders_[2]->value();
  s.disableLogo = logo_->isChecked() ? 1 : 0;
  return decoder_->SetSettings(s);
}

}  // namespace monopane
