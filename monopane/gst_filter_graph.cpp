#include "monopane/gst_filter_graph.h"

#include <QMetaObject>
#include <QObject>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <thread>

#include "platform/media_element.h"

namespace monopane {
namespace {

using korvelle::ComPtr;

// A pin is a pad; two pins of the same pad are the same pin.
class CGstPin final : public korvelle::ComObject<IPin> {
 public:
  explicit CGstPin(GstPad* pad) : pad_(GST_PAD(gst_object_ref(pad))) {}

  HRESULT ConnectedTo(IPin** pin) override {
    if (!pin) return E_POINTER;
    *pin = nullptr;
    GstPad* peer = gst_pad_get_peer(pad_);
    if (!peer) return VFW_E_NOT_CONNECTED;
    *pin = new CGstPin(peer);
    gst_object_unref(peer);
    return S_OK;
  }
  HRESULT QueryDirection(PIN_DIRECTION* direction) override {
    if (!direction) return E_POINTER;
    *direction = GST_PAD_DIRECTION(pad_) == GST_PAD_SRC ? PINDIR_OUTPUT : PINDIR_INPUT;
    return S_OK;
  }
  HRESULT QueryId(std::string* id) override {
    if (!id) return E_POINTER;
    gchar* name = gst_pad_get_name(pad_);
    *id = name ? name : "";
    g_free(name);
    return S_OK;
  }
  GstPad* Pad() const { return pad_; }

 private:
  ~CGstPin() override { gst_object_unref(pad_); }
  GstPad* pad_;
};

GstPad* PadOf(IPin* pin) {
  // Only pins made by this graph reach here; a foreign pin has no pad.
  auto* p = dynamic_cast<CGstPin*>(pin);
  return p ? p->Pad() : nullptr;
}

GstElement* ElementOf(IUnknown* filter) {
  ComPtr<IMediaElement> element;
  if (!filter || FAILED(filter->QueryInterface(IID_IMediaElement, element.PutVoid()))) {
    return nullptr;
  }
  return element->GetElement();
}

std::vector<GstPad*> PadsOf(GstElement* element) {
  std::vector<GstPad*> pads;
  GST_OBJECT_LOCK(element);
  for (GList* l = element->pads; l; l = l->next) {
    pads.push_back(GST_PAD(gst_object_ref(l->data)));
  }
  GST_OBJECT_UNLOCK(element);
  return pads;
}

void UnrefAll(std::vector<GstPad*>& pads) {
  for (GstPad* p : pads) gst_object_unref(p);
  pads.clear();
}

OAFilterState FromGst(GstState state) {
  switch (state) {
    case GST_STATE_PLAYING: return State_Running;
    case GST_STATE_PAUSED: return State_Paused;
    default: return State_Stopped;
  }
}

}  // namespace

CGstFilterGraph::CGstFilterGraph() {
  korvelle::EnsureGstInitialised();
  pipeline_ = GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new(nullptr)));
  GstClock* clock = gst_system_clock_obtain();
  gst_pipeline_use_clock(GST_PIPELINE(pipeline_), clock);
  gst_object_unref(clock);
  // Each sink's end of stream reaches the bus on its own, not only once all sinks ended:
  // an audio branch that never ends must not hold the video's completion back.
  g_object_set(pipeline_, "message-forward", TRUE, nullptr);
  GstBus* bus = gst_element_get_bus(pipeline_);
  gst_bus_set_sync_handler(bus, &CGstFilterGraph::OnBusMessage, this, nullptr);
  gst_object_unref(bus);
  gst_element_set_state(pipeline_, GST_STATE_READY);
}

CGstFilterGraph::~CGstFilterGraph() {
  // A locked element would keep its state through the pipeline's.
  for (GstElement* e : Ends()) gst_element_set_locked_state(e, FALSE);
  gst_element_set_state(pipeline_, GST_STATE_NULL);
  GstBus* bus = gst_element_get_bus(pipeline_);
  gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
  gst_object_unref(bus);
  for (Filter& f : filters_) gst_bin_remove(GST_BIN(pipeline_), f.element);
  filters_.clear();
  gst_object_unref(pipeline_);
}

CGstFilterGraph::Filter* CGstFilterGraph::Find(IUnknown* filter) {
  GstElement* element = ElementOf(filter);
  auto it = std::find_if(filters_.begin(), filters_.end(),
                         [&](const Filter& f) { return f.element == element; });
  return it == filters_.end() ? nullptr : &*it;
}

template <class I>
ComPtr<I> CGstFilterGraph::FirstFilterWith() {
  for (Filter& f : filters_) {
    if (auto i = f.object.As<I>()) return i;
  }
  return nullptr;
}

HRESULT CGstFilterGraph::AddFilter(IUnknown* filter, const char* name) {
  GstElement* element = ElementOf(filter);
  if (!element) return E_NOINTERFACE;
  if (Find(filter)) return E_INVALIDARG;
  // The bin takes its own reference.
  if (!gst_bin_add(GST_BIN(pipeline_), element)) return E_FAIL;
  if (endsStopped_ && IsEnd(element)) {
    gst_element_set_locked_state(element, TRUE);
    gst_element_set_state(element, GST_STATE_READY);
  } else {
    gst_element_sync_state_with_parent(element);
  }
  const bool renderer = static_cast<bool>(ComPtr<IUnknown>(filter).As<IVideoWindow>());
  filters_.push_back({ComPtr<IUnknown>(filter), element,
                      name ? name : "Filter " + std::to_string(++unnamed_), renderer});
  if (renderer) {
    std::lock_guard lock(renderersLock_);
    renderers_.push_back(element);
  }
  return S_OK;
}

HRESULT CGstFilterGraph::RemoveFilter(IUnknown* filter) {
  Filter* f = Find(filter);
  if (!f) return E_FAIL;
  GstElement* element = f->element;
  {
    std::lock_guard lock(renderersLock_);
    std::erase(renderers_, element);
  }
  ComPtr<IUnknown> keep = f->object;  // the element lives on in its filter object
  filters_.erase(filters_.begin() + (f - filters_.data()));
  gst_element_set_locked_state(element, TRUE);
  gst_bin_remove(GST_BIN(pipeline_), element);  // unlinks its pads
  gst_element_set_state(element, GST_STATE_NULL);
  gst_element_set_locked_state(element, FALSE);
  return S_OK;
}

HRESULT CGstFilterGraph::EnumFilters(std::vector<ComPtr<IUnknown>>* filters) {
  if (!filters) return E_POINTER;
  filters->clear();
  for (const Filter& f : filters_) filters->push_back(f.object);
  return S_OK;
}

HRESULT CGstFilterGraph::FindPin(IUnknown* filter, const std::string& id, IPin** pin) {
  if (!pin) return E_POINTER;
  *pin = nullptr;
  GstElement* element = ElementOf(filter);
  if (!element) return E_NOINTERFACE;
  std::vector<GstPad*> pads = PadsOf(element);
  int number = 0;
  const auto [end, ec] = std::from_chars(id.data(), id.data() + id.size(), number);
  const bool numeric = ec == std::errc() && end == id.data() + id.size();
  GstPad* found = nullptr;
  for (GstPad* p : pads) {
    if (id == GST_PAD_NAME(p)) found = p;
  }
  if (!found && numeric && number >= 1 && number <= static_cast<int>(pads.size())) {
    found = pads[number - 1];
  }
  if (found) *pin = new CGstPin(found);
  UnrefAll(pads);
  return found ? S_OK : VFW_E_NOT_FOUND;
}

HRESULT CGstFilterGraph::EnumPins(IUnknown* filter, std::vector<ComPtr<IPin>>* pins) {
  if (!pins) return E_POINTER;
  pins->clear();
  GstElement* element = ElementOf(filter);
  if (!element) return E_NOINTERFACE;
  std::vector<GstPad*> pads = PadsOf(element);
  for (GstPad* p : pads) pins->push_back(ComPtr<IPin>::Adopt(new CGstPin(p)));
  UnrefAll(pads);
  return S_OK;
}

HRESULT CGstFilterGraph::Connect(IPin* out, IPin* in) {
  GstPad* src = PadOf(out);
  GstPad* sink = PadOf(in);
  if (!src || !sink) return E_POINTER;
  if (GST_PAD_DIRECTION(src) != GST_PAD_SRC || GST_PAD_DIRECTION(sink) != GST_PAD_SINK) {
    return E_INVALIDARG;
  }
  if (gst_pad_is_linked(src) || gst_pad_is_linked(sink)) return VFW_E_ALREADY_CONNECTED;
  return gst_pad_link(src, sink) == GST_PAD_LINK_OK ? S_OK : VFW_E_CANNOT_CONNECT;
}

HRESULT CGstFilterGraph::Render(IPin* out) {
  GstPad* src = PadOf(out);
  if (!src) return E_POINTER;
  if (gst_pad_is_linked(src)) return VFW_E_ALREADY_CONNECTED;
  // Filters already in the graph first (the only ones this graph tries): the first free
  // input whose formats fit takes the pin, and whatever that filter puts out is rendered on.
  const std::vector<Filter> snapshot = filters_;
  for (const Filter& f : snapshot) {
    if (f.element == GST_PAD_PARENT(src)) continue;
    std::vector<GstPad*> pads = PadsOf(f.element);
    bool linked = false;
    for (GstPad* p : pads) {
      if (GST_PAD_DIRECTION(p) == GST_PAD_SINK && !gst_pad_is_linked(p) &&
          gst_pad_link(src, p) == GST_PAD_LINK_OK) {
        linked = true;
        break;
      }
    }
    if (linked) {
      for (GstPad* p : pads) {
        if (GST_PAD_DIRECTION(p) == GST_PAD_SRC && !gst_pad_is_linked(p)) {
          CGstPin* next = new CGstPin(p);
          Render(next);
          next->Release();
        }
      }
    }
    UnrefAll(pads);
    if (linked) return S_OK;
  }
  return VFW_E_CANNOT_RENDER;
}

HRESULT CGstFilterGraph::SetState(GstState state) {
  switch (gst_element_set_state(pipeline_, state)) {
    case GST_STATE_CHANGE_FAILURE: return E_FAIL;
    case GST_STATE_CHANGE_ASYNC: return S_FALSE;
    default: return S_OK;
  }
}

bool CGstFilterGraph::IsSource(GstElement* element) {
  return GST_OBJECT_FLAG_IS_SET(element, GST_ELEMENT_FLAG_SOURCE) &&
         !GST_OBJECT_FLAG_IS_SET(element, GST_ELEMENT_FLAG_SINK);
}

bool CGstFilterGraph::IsEnd(GstElement* element) {
  return GST_OBJECT_FLAG_IS_SET(element, GST_ELEMENT_FLAG_SOURCE) ||
         GST_OBJECT_FLAG_IS_SET(element, GST_ELEMENT_FLAG_SINK);
}

std::vector<GstElement*> CGstFilterGraph::Ends() const {
  std::vector<GstElement*> sinks, sources;
  for (const Filter& f : filters_) {
    if (IsSource(f.element)) {
      sources.push_back(f.element);
    } else if (IsEnd(f.element)) {
      sinks.push_back(f.element);
    }
  }
  sinks.insert(sinks.end(), sources.begin(), sources.end());
  return sinks;
}

HRESULT CGstFilterGraph::Start(GstState state) {
  if (!endsStopped_) return SetState(state);
  endsStopped_ = false;
  const std::vector<GstElement*> ends = Ends();
  for (GstElement* e : ends) gst_element_set_locked_state(e, FALSE);
  HRESULT hr = SetState(state);
  // Sinks before sources, so that nothing is pushed into a sink that is not ready for it. No
  // further than PAUSED: the pipeline takes them on to PLAYING after their preroll, with the
  // run's own base time. Set to PLAYING here, a sink played as soon as it had prerolled,
  // against the run before's base time, until the pipeline's PLAYING (from another thread,
  // late on a busy machine) handed it the new one: its frames rushed past as late, and the
  // frame at the new base time stood as long as they had taken.
  for (GstElement* e : ends) {
    switch (gst_element_set_state(e, std::min(state, GST_STATE_PAUSED))) {
      case GST_STATE_CHANGE_FAILURE: hr = E_FAIL; break;
      case GST_STATE_CHANGE_ASYNC: if (hr == S_OK) hr = S_FALSE; break;
      default: break;
    }
  }
  return hr;
}

void CGstFilterGraph::StopEnds() {
  const std::vector<GstElement*> ends = Ends();
  for (GstElement* e : ends) gst_element_set_locked_state(e, TRUE);
  // Paused before anything is flushed: a flush would let the sinks lose their state, and the
  // pipeline would not pause until they had it again. This waits for a frame being decoded.
  SetState(GST_STATE_PAUSED);
  // What the sources feed: flushing it unblocks a streaming thread that waits in a sink (for
  // its time, or for the pause to end), so that the sources can end their threads.
  std::vector<GstPad*> fed;
  for (GstElement* e : ends) {
    if (!IsSource(e)) continue;
    std::vector<GstPad*> pads = PadsOf(e);
    for (GstPad* p : pads) {
      if (GST_PAD_DIRECTION(p) != GST_PAD_SRC) continue;
      if (GstPad* peer = gst_pad_get_peer(p)) fed.push_back(peer);
    }
    UnrefAll(pads);
  }
  for (GstPad* p : fed) gst_pad_send_event(p, gst_event_new_flush_start());
  for (GstElement* e : ends) gst_element_set_state(e, GST_STATE_READY);
  // Decoders drop what they hold, and the next run's time starts at 0 when it plays.
  for (GstPad* p : fed) gst_pad_send_event(p, gst_event_new_flush_stop(TRUE));
  UnrefAll(fed);
  gst_element_set_start_time(pipeline_, 0);
  endsStopped_ = true;
}

HRESULT CGstFilterGraph::Run() { return Start(GST_STATE_PLAYING); }
HRESULT CGstFilterGraph::Pause() { return Start(GST_STATE_PAUSED); }

HRESULT CGstFilterGraph::Stop() {
  if (!endsStopped_) {
    // Before the first run the pipeline is READY already: there is nothing to stop.
    GstState current = GST_STATE_NULL, pending = GST_STATE_VOID_PENDING;
    gst_element_get_state(pipeline_, &current, &pending, 0);
    if (current != GST_STATE_READY || pending != GST_STATE_VOID_PENDING) StopEnds();
  }
  // The sources' streaming threads have ended: whatever they posted belongs to the run that
  // ends here.
  ++run_;
  return S_OK;
}

HRESULT CGstFilterGraph::GetState(long msTimeout, OAFilterState* state) {
  if (!state) return E_POINTER;
  if (endsStopped_) {
    *state = State_Stopped;
    return S_OK;
  }
  GstState current = GST_STATE_VOID_PENDING, pending = GST_STATE_VOID_PENDING;
  const GstStateChangeReturn r = gst_element_get_state(
      pipeline_, &current, &pending, static_cast<GstClockTime>(std::max(0L, msTimeout)) * GST_MSECOND);
  switch (r) {
    case GST_STATE_CHANGE_FAILURE:
      *state = FromGst(current);
      return E_FAIL;
    case GST_STATE_CHANGE_ASYNC:
      *state = FromGst(pending != GST_STATE_VOID_PENDING ? pending : current);
      return VFW_S_STATE_INTERMEDIATE;
    default:
      *state = FromGst(current);
      return S_OK;
  }
}

bool CGstFilterGraph::IsVideoRenderer(GstObject* source) {
  std::lock_guard lock(renderersLock_);
  return std::find(renderers_.begin(), renderers_.end(), reinterpret_cast<GstElement*>(source)) !=
         renderers_.end();
}

GstBusSyncReply CGstFilterGraph::OnBusMessage(GstBus*, GstMessage* message, gpointer data) {
  auto* self = static_cast<CGstFilterGraph*>(data);
  long code = 0;
  std::int64_t p1 = 0, p2 = 0;
  if (korvelle::ParseGraphEvent(message, &code, &p1, &p2)) {
    // The renderer's size event comes from caps the decoder already sends it inside a run:
    // the branch runs at that size, and a rebuild would only stop the run and lose its frame.
    if (code != EC_VIDEO_SIZE_CHANGED || !self->IsVideoRenderer(GST_MESSAGE_SRC(message))) {
      self->QueueEvent(code, p1, p2);
    }
  } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ELEMENT &&
             gst_message_has_name(message, "GstBinForwarded")) {
    GstMessage* inner = nullptr;
    gst_structure_get(gst_message_get_structure(message), "message", GST_TYPE_MESSAGE, &inner,
                      nullptr);
    if (inner) {
      if (GST_MESSAGE_TYPE(inner) == GST_MESSAGE_EOS &&
          self->IsVideoRenderer(GST_MESSAGE_SRC(inner))) {
        self->QueueEvent(EC_COMPLETE, 0, 0);
      }
      gst_message_unref(inner);
    }
  } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
    GError* error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    g_printerr("monopane: %s: %s\n", GST_OBJECT_NAME(GST_MESSAGE_SRC(message)),
               error ? error->message : "error");
    if (error) g_error_free(error);
    self->QueueEvent(EC_ERRORABORT, 0, 0);
  }
  // Nobody reads the bus asynchronously: everything is handled here or dropped. A dropped
  // message is the handler's to release (each holds a reference to the element that posted it).
  gst_message_unref(message);
  return GST_BUS_DROP;
}

void CGstFilterGraph::QueueEvent(long code, std::int64_t param1, std::int64_t param2) {
  std::lock_guard lock(eventsLock_);
  events_.push_back({code, param1, param2, run_.load()});
  if (notifyWindow_ && notify_) {
    QMetaObject::invokeMethod(notifyWindow_, notify_, Qt::QueuedConnection);
  }
}

HRESULT CGstFilterGraph::GetEvent(long* code, std::int64_t* param1, std::int64_t* param2,
                                  long msTimeout) {
  if (!code || !param1 || !param2) return E_POINTER;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0L, msTimeout));
  for (;;) {
    {
      std::lock_guard lock(eventsLock_);
      while (!events_.empty()) {
        const Event e = events_.front();
        events_.pop_front();
        if (e.run != run_.load()) continue;  // an earlier run's
        *code = e.code;
        *param1 = e.param1;
        *param2 = e.param2;
        return S_OK;
      }
    }
    if (std::chrono::steady_clock::now() >= deadline) return E_ABORT;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

HRESULT CGstFilterGraph::FreeEventParams(long, std::int64_t, std::int64_t) { return S_OK; }

HRESULT CGstFilterGraph::SetNotifyWindow(QObject* window, std::function<void()> notify) {
  std::lock_guard lock(eventsLock_);
  notifyWindow_ = window;
  notify_ = window ? std::move(notify) : nullptr;
  return S_OK;
}

HRESULT CGstFilterGraph::put_Volume(long volume) {
  auto audio = FirstFilterWith<IBasicAudio>();
  return audio ? audio->put_Volume(volume) : E_NOTIMPL;
}

HRESULT CGstFilterGraph::get_Volume(long* volume) {
  auto audio = FirstFilterWith<IBasicAudio>();
  return audio ? audio->get_Volume(volume) : E_NOTIMPL;
}

#define KV_FORWARD_VIDEO_WINDOW(call)              \
  auto window = FirstFilterWith<IVideoWindow>();   \
  return window ? window->call : E_NOINTERFACE;

HRESULT CGstFilterGraph::put_WindowStyle(long s) { KV_FORWARD_VIDEO_WINDOW(put_WindowStyle(s)) }
HRESULT CGstFilterGraph::get_WindowStyle(long* s) { KV_FORWARD_VIDEO_WINDOW(get_WindowStyle(s)) }
HRESULT CGstFilterGraph::put_Visible(long v) { KV_FORWARD_VIDEO_WINDOW(put_Visible(v)) }
HRESULT CGstFilterGraph::get_Visible(long* v) { KV_FORWARD_VIDEO_WINDOW(get_Visible(v)) }
HRESULT CGstFilterGraph::put_Owner(QWidget* o) { KV_FORWARD_VIDEO_WINDOW(put_Owner(o)) }
HRESULT CGstFilterGraph::get_Owner(QWidget** o) { KV_FORWARD_VIDEO_WINDOW(get_Owner(o)) }
HRESULT CGstFilterGraph::put_MessageDrain(QWidget* d) {
  KV_FORWARD_VIDEO_WINDOW(put_MessageDrain(d))
}
HRESULT CGstFilterGraph::get_MessageDrain(QWidget** d) {
  KV_FORWARD_VIDEO_WINDOW(get_MessageDrain(d))
}
HRESULT CGstFilterGraph::SetWindowForeground(long f) {
  KV_FORWARD_VIDEO_WINDOW(SetWindowForeground(f))
}
HRESULT CGstFilterGraph::SetWindowPosition(long l, long t, long w, long h) {
  KV_FORWARD_VIDEO_WINDOW(SetWindowPosition(l, t, w, h))
}

#undef KV_FORWARD_VIDEO_WINDOW

}  // namespace monopane
