#pragma once
// The filter graph a viewer drives, in the words it has always used: a graph builder that
// adds, removes and enumerates filters and connects pins, a media control with run, pause,
// stop and a state query, a media-event queue that notifies a window, basic audio and the
// video window. One object answers all of them (ask the graph builder for the others).
//
// A filter is any component that answers IMediaElement (platform/media_element.h); a pin
// is one of its element's pads.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/ivideo_window.h"
#include "platform/unknown.h"

class QObject;

// The outside filters and the graph manager, by the class ids the viewer creates them with.
inline constexpr CLSID CLSID_FilterGraph = MakeGuid("{E436EBB3-524F-11CE-9F53-0020AF0BA770}");
inline constexpr CLSID CLSID_DivxDecoder = MakeGuid("{78766964-0000-0010-8000-00AA00389B71}");
inline constexpr CLSID CLSID_AdpcmDecoder = MakeGuid("{52003641-6800-11D2-9CF9-00C04FCB385A}");
inline constexpr CLSID CLSID_DSoundRender = MakeGuid("{79376820-07D0-11CF-A24D-0020AFD79767}");
inline constexpr CLSID CLSID_DivxDecoderPage =
    MakeGuid("{83E66439-05D5-488C-A236-AA20E543D384}");

enum PIN_DIRECTION { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 };

using OAFilterState = long;
inline constexpr OAFilterState State_Stopped = 0;
inline constexpr OAFilterState State_Paused = 1;
inline constexpr OAFilterState State_Running = 2;

inline constexpr HRESULT VFW_E_CANNOT_CONNECT = static_cast<HRESULT>(0x80040217u);
inline constexpr HRESULT VFW_E_CANNOT_RENDER = static_cast<HRESULT>(0x80040218u);
inline constexpr HRESULT VFW_E_NOT_FOUND = static_cast<HRESULT>(0x80040216u);
inline constexpr HRESULT VFW_E_NO_AUDIO_HARDWARE = static_cast<HRESULT>(0x80040256u);

inline constexpr long EC_ERRORABORT = 0x03;

struct IPin : IUnknown {
  static constexpr IID kIid = MakeGuid("{56A86891-0AD4-11CE-B03A-0020AF0BA770}");
  // The pin at the other end; VFW_E_NOT_CONNECTED when there is none.
  virtual HRESULT ConnectedTo(IPin** pin) = 0;
  virtual HRESULT QueryDirection(PIN_DIRECTION* direction) = 0;
  virtual HRESULT QueryId(std::string* id) = 0;
};
inline constexpr IID IID_IPin = IPin::kIid;

struct IGraphBuilder : IUnknown {
  static constexpr IID kIid = MakeGuid("{56A868A9-0AD4-11CE-B03A-0020AF0BA770}");
  // name null: the graph names the filter.
  virtual HRESULT AddFilter(IUnknown* filter, const char* name) = 0;
  // Breaks the filter's connections.
  virtual HRESULT RemoveFilter(IUnknown* filter) = 0;
  // The filters in the graph, in the order they were added.
  virtual HRESULT EnumFilters(std::vector<korvelle::ComPtr<IUnknown>>* filters) = 0;
  // The pin calls of a filter in the graph. A pin id is the pad's name, or its 1-based
  // number among the filter's pads.
  virtual HRESULT FindPin(IUnknown* filter, const std::string& id, IPin** pin) = 0;
  virtual HRESULT EnumPins(IUnknown* filter, std::vector<korvelle::ComPtr<IPin>>* pins) = 0;
  // Connects an output pin to an input pin.
  virtual HRESULT Connect(IPin* out, IPin* in) = 0;
  // Connects an output pin to a free input pin of a filter already in the graph.
  virtual HRESULT Render(IPin* out) = 0;
};
inline constexpr IID IID_IGraphBuilder = IGraphBuilder::kIid;

struct IMediaControl : IUnknown {
  static constexpr IID kIid = MakeGuid("{56A868B1-0AD4-11CE-B03A-0020AF0BA770}");
  // S_FALSE when the graph is still on its way (a pause waits for the first frame).
  virtual HRESULT Run() = 0;
  virtual HRESULT Pause() = 0;
  virtual HRESULT Stop() = 0;
  // S_OK with the state; VFW_S_STATE_INTERMEDIATE with the target state while the graph is
  // still on its way after msTimeout; E_FAIL when a change failed.
  virtual HRESULT GetState(long msTimeout, OAFilterState* state) = 0;
};
inline constexpr IID IID_IMediaControl = IMediaControl::kIid;

struct IMediaEventEx : IUnknown {
  static constexpr IID kIid = MakeGuid("{56A868C0-0AD4-11CE-B03A-0020AF0BA770}");
  // The next event of the current run; E_ABORT when there is none within msTimeout.
  virtual HRESULT GetEvent(long* code, std::int64_t* param1, std::int64_t* param2,
                           long msTimeout) = 0;
  virtual HRESULT FreeEventParams(long code, std::int64_t param1, std::int64_t param2) = 0;
  // Every event queued from now on posts one call of notify to window's thread (the
  // window's graph-event message); a null window stops the notices.
  virtual HRESULT SetNotifyWindow(QObject* window, std::function<void()> notify) = 0;
};
inline constexpr IID IID_IMediaEventEx = IMediaEventEx::kIid;

struct IBasicAudio : IUnknown {
  static constexpr IID kIid = MakeGuid("{56A868B3-0AD4-11CE-B03A-0020AF0BA770}");
  // Hundredths of a decibel, -10000 (silence) to 0 (full volume).
  virtual HRESULT put_Volume(long volume) = 0;
  virtual HRESULT get_Volume(long* volume) = 0;
};
inline constexpr IID IID_IBasicAudio = IBasicAudio::kIid;
