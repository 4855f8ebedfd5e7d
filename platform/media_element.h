#pragma once
// A GStreamer element that is also a component. Its library registers the element's factory
// with GStreamer (as a plugin built into the library) and serves one class id; creating that
// class id gives back a small object that owns one element and answers the element's private
// interfaces. The caller puts the element into its pipeline and keeps the object for the
// control calls, so it never links against the element's library.
//
// In the element's library:
//
//   class CPixelsinkFilter final
//       : public korvelle::MediaElementObject<IPixelsinkControl, IVideoWindow> {
//    public:
//     HRESULT FinalConstruct() override { return MakeElement("pixelsink", &RegisterPlugin); }
//     ...
//   };
//   const korvelle::ClassEntry kClasses[] = {
//       {CLSID_Pixelsink, nullptr, nullptr, "Pixelsink",
//        &korvelle::CreateMediaElementObject<CPixelsinkFilter>}};
//   KORVELLE_COMPONENT_MODULE(kClasses)
//
// In the caller:
//
//   korvelle::ComPtr<IMediaElement> sink;
//   korvelle::CreateInstance(CLSID_Pixelsink, &sink);
//   gst_bin_add(GST_BIN(pipeline), sink->GetElement());  // the bin takes its own reference
//   auto control = sink.As<IPixelsinkControl>();
//
// Graph events (the filter graph's EC_ notices) travel as element messages on the bus; see
// PostGraphEvent and ParseGraphEvent.
#include <gst/gst.h>

#include <cstdint>
#include <new>

#include "platform/unknown.h"

struct IMediaElement : IUnknown {
  static constexpr IID kIid = MakeGuid("{3C1F7A52-8E0B-4D6E-9B2A-61D04F5E7C19}");
  // The element this object owns. Borrowed: a caller that keeps it takes its own reference
  // (gst_bin_add does so itself: the element is not floating, so the bin adds a reference).
  virtual GstElement* GetElement() = 0;
};
inline constexpr IID IID_IMediaElement = IMediaElement::kIid;

// Graph event codes carried by PostGraphEvent.
inline constexpr long EC_COMPLETE = 0x01;
inline constexpr long EC_USERABORT = 0x02;
inline constexpr long EC_VIDEO_SIZE_CHANGED = 0x0A;

namespace korvelle {

// Initialises GStreamer once per process if nobody has yet.
void EnsureGstInitialised();

// Ends GStreamer's streaming threads that wait idle in its thread pool, and waits a little
// for them to go. A thread that drew a frame keeps Qt's per-thread data (fonts, painting)
// until it exits, and that clean-up needs QtCore: a process that built a graph releases it
// and calls this before its QCoreApplication ends. A pipeline left running makes it give up
// after two seconds.
void EndMediaThreads();

// Registers a plugin compiled into the calling library, unless a factory of the given name
// already exists in the process (so two copies of the same code never register one type
// twice). Thread safe; true when the factory is available afterwards.
bool RegisterBuiltInPlugin(const char* factoryName, const char* pluginName,
                           const char* description, GstPluginInitFunc init);

// Posts an element message "korvelle-graph-event" (fields code, param1, param2) on the bus,
// the way a filter notifies its graph. Any thread.
void PostGraphEvent(GstElement* element, long code, std::int64_t param1, std::int64_t param2);
// True for such a message, filling the three values.
bool ParseGraphEvent(GstMessage* message, long* code, std::int64_t* param1,
                     std::int64_t* param2);

// Base of a component that owns one element. The derived class makes its element in
// FinalConstruct (usually MakeElement) and answers its own interfaces besides IMediaElement.
template <class... Interfaces>
class MediaElementObject : public ComObject<IMediaElement, Interfaces...> {
 public:
  GstElement* GetElement() override { return element_; }
  // Second construction step, run once by CreateMediaElementObject; a failure result makes
  // the creation fail with it.
  virtual HRESULT FinalConstruct() = 0;

 protected:
  ~MediaElementObject() override {
    if (element_) gst_object_unref(element_);
  }
  // Makes an element of the factory (registering it first through registerPlugin, when
  // given) and takes ownership of it. E_FAIL when no element can be made.
  HRESULT MakeElement(const char* factoryName, bool (*registerPlugin)() = nullptr) {
    EnsureGstInitialised();
    if (registerPlugin && !registerPlugin()) return E_FAIL;
    GstElement* e = gst_element_factory_make(factoryName, nullptr);
    if (!e) return E_FAIL;
    element_ = GST_ELEMENT(gst_object_ref_sink(e));
    return S_OK;
  }

 private:
  GstElement* element_ = nullptr;
};

// The ClassEntry creation function of a MediaElementObject.
template <class T>
HRESULT CreateMediaElementObject(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  T* p = new (std::nothrow) T();
  if (!p) return E_OUTOFMEMORY;
  HRESULT hr = p->FinalConstruct();
  if (SUCCEEDED(hr)) hr = p->QueryInterface(iid, object);
  p->Release();
  return hr;
}

}  // namespace korvelle
