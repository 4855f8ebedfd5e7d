#pragma once
// Base of the outside filters: a component that owns one element (or bin) and answers
// IMediaElement besides its own interfaces.
#include <gst/gst.h>

#include "platform/media_element.h"

namespace monopane {

template <class... Interfaces>
class CElementFilter : public korvelle::ComObject<IMediaElement, Interfaces...> {
 public:
  GstElement* GetElement() override { return element_; }

 protected:
  ~CElementFilter() override {
    if (element_) {
      gst_element_set_state(element_, GST_STATE_NULL);
      gst_object_unref(element_);
    }
  }
  // Takes ownership of a newly made element (floating or not).
  void Adopt(GstElement* element) { element_ = GST_ELEMENT(gst_object_ref_sink(element)); }

 private:
  GstElement* element_ = nullptr;
};

// Creation function for a filter whose constructor may leave it without an element.
template <class T>
HRESULT CreateElementFilter(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  korvelle::EnsureGstInitialised();
  T* p = new (std::nothrow) T();
  if (!p) return E_OUTOFMEMORY;
  HRESULT hr = p->GetElement() ? S_OK : p->CreationError();
  if (SUCCEEDED(hr)) hr = p->QueryInterface(iid, object);
  p->Release();
  return hr;
}

}  // namespace monopane
