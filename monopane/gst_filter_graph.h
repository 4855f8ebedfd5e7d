#pragma once
// CGstFilterGraph: the filter graph over one GstPipeline; paused is PAUSED, running PLAYING,
// NULL only when the graph is released. The system clock drives it.
//
// Stopped is READY until the first run. A stop after a run brings only the graph's ends to
// READY, its sources (their streaming threads end with the run) and its sinks (each run
// starts them anew, prerolling), and flushes what lies between: decoders and converters stay
// open and keep the formats they agreed on, so the next run's first frame costs its decoding,
// not a decoder's opening and a renegotiation through every converter. The ends stay locked
// in READY while the graph is stopped, filters added meanwhile too.
//
// Graph events are the filters' element messages (EC_COMPLETE, EC_VIDEO_SIZE_CHANGED) and
// the video renderer's end of stream (EC_COMPLETE). A bus sync handler queues each one with
// the run it belongs to and posts one notice per event; every Stop ends a run, and GetEvent
// drops events of an earlier run, so a late completion never stops a new run.
#include <gst/gst.h>

#include <atomic>
#include <deque>
#include <mutex>

#include "monopane/filter_graph.h"

namespace monopane {

class CGstFilterGraph final
    : public korvelle::ComObject<IGraphBuilder, IMediaControl, IMediaEventEx, IBasicAudio,
                                 IVideoWindow> {
 public:
  CGstFilterGraph();

  HRESULT AddFilter(IUnknown* filter, const char* name) override;
  HRESULT RemoveFilter(IUnknown* filter) override;
  HRESULT EnumFilters(std::vector<korvelle::ComPtr<IUnknown>>* filters) override;
  HRESULT FindPin(IUnknown* filter, const std::string& id, IPin** pin) override;
  HRESULT EnumPins(IUnknown* filter, std::vector<korvelle::ComPtr<IPin>>* pins) override;
  HRESULT Connect(IPin* out, IPin* in) override;
  HRESULT Render(IPin* out) override;

  HRESULT Run() override;
  HRESULT Pause() override;
  HRESULT Stop() override;
  HRESULT GetState(long msTimeout, OAFilterState* state) override;

  HRESULT GetEvent(long* code, std::int64_t* param1, std::int64_t* param2,
                   long msTimeout) override;
  HRESULT FreeEventParams(long code, std::int64_t param1, std::int64_t param2) override;
  HRESULT SetNotifyWindow(QObject* window, std::function<void()> notify) override;

  HRESULT put_Volume(long volume) override;
  HRESULT get_Volume(long* volume) override;

  HRESULT put_WindowStyle(long windowStyle) override;
  HRESULT get_WindowStyle(long* windowStyle) override;
  HRESULT put_Visible(long visible) override;
  HRESULT get_Visible(long* visible) override;
  HRESULT put_Owner(QWidget* owner) override;
  HRESULT get_Owner(QWidget** owner) override;
  HRESULT put_MessageDrain(QWidget* drain) override;
  HRESULT get_MessageDrain(QWidget** drain) override;
  HRESULT SetWindowForeground(long focus) override;
  HRESULT SetWindowPosition(long left, long top, long width, long height) override;

  GstElement* Pipeline() const { return pipeline_; }

 private:
  ~CGstFilterGraph() override;

  struct Filter {
    korvelle::ComPtr<IUnknown> object;
    GstElement* element;  // borrowed from the object
    std::string name;
    bool videoRenderer;   // its end of stream is the graph's completion
  };
  struct Event {
    long code;
    std::int64_t param1;
    std::int64_t param2;
    std::uint64_t run;
  };

  static GstBusSyncReply OnBusMessage(GstBus* bus, GstMessage* message, gpointer self);
  void QueueEvent(long code, std::int64_t param1, std::int64_t param2);
  bool IsVideoRenderer(GstObject* source);
  Filter* Find(IUnknown* filter);
  HRESULT SetState(GstState state);
  HRESULT Start(GstState state);
  void StopEnds();
  // The filters that are sources or sinks, sinks first.
  std::vector<GstElement*> Ends() const;
  static bool IsEnd(GstElement* element);
  static bool IsSource(GstElement* element);
  template <class I>
  korvelle::ComPtr<I> FirstFilterWith();

  GstElement* pipeline_ = nullptr;
  std::vector<Filter> filters_;  // GUI thread only
  int unnamed_ = 0;
  bool endsStopped_ = false;  // a stop after a run: the ends wait locked in READY

  std::mutex renderersLock_;
  std::vector<GstElement*> renderers_;

  std::atomic<std::uint64_t> run_{0};
  std::mutex eventsLock_;
  std::deque<Event> events_;
  QObject* notifyWindow_ = nullptr;
  std::function<void()> notify_;
};

}  // namespace monopane
