#pragma once
// A panel over a recording viewer and a fake export object, in a control window of its own,
// with the messages it sends and the message boxes it shows recorded.
#include <gtest/gtest.h>

#include <QWidget>
#include <memory>

#include "tiledeck/tests/fake_stillcast.h"
#include "tiledeck/tests/recording_pane.h"
#include "tiledeck/tiledeck_panel.h"

namespace korvelle::tiledeck::testing {

struct Sent {
  unsigned message;
  long lParam;
  std::size_t atLogEntry;  // how many viewer calls were logged when it was sent
  bool operator==(const Sent&) const = default;
};

struct Box {
  std::string caption, text;
};

class Deck {
 public:
  explicit Deck(bool withPane = true, bool withStillcast = true) {
    services_.createPane = [this, withPane](IMonopane** p) {
      if (!withPane) return REGDB_E_CLASSNOTREG;
      pane = ComPtr<RecordingPane>::Adopt(new RecordingPane);
      *p = pane.Get();
      pane->AddRef();
      return S_OK;
    };
    services_.createStillcast = [this, withStillcast](IStillcast** s) {
      if (!withStillcast) return REGDB_E_CLASSNOTREG;
      *s = new FakeStillcast(&script);
      return S_OK;
    };
    services_.screenSize = [this] { return screen; };
    services_.messageBox = [this](QWidget*, const QString& caption, const QString& text) {
      boxes.push_back({caption.toStdString(), text.toStdString()});
    };
    window.resize(802, 586);
  }

  // Services as set up; tests change them before Init.
  TiledeckServices& Services() { return services_; }

  CTiledeckPanel& Init() {
    panel = std::make_unique<CTiledeckPanel>(services_, [this](unsigned m, long l) {
      sent.push_back({m, l, pane ? pane->log.size() : 0});
    });
    panel->InitViews(&window);
    if (pane) pane->Clear();
    return *panel;
  }

  CMonopaneHost& View() { return *panel->ViewHost(); }
  QRect ViewRect() { return View().Window()->geometry(); }

  // A loaded view showing `channel` with a file at `time`.
  void Load(int channel, std::int32_t time, const std::string& path = "/media/a.dvr") {
    pane->channelIndex = channel;
    panel->ParseFileData(std::to_string(channel) + '\x1e' + path + '\x1e' + std::to_string(time) +
                         '\x1e');
    pane->Clear();
  }

  ComPtr<RecordingPane> pane;
  FakeStillcastScript script;
  std::vector<Sent> sent;
  std::vector<Box> boxes;
  QSize screen{1280, 1024};
  QWidget window;
  std::unique_ptr<CTiledeckPanel> panel;

 private:
  TiledeckServices services_;
};

}  // namespace korvelle::tiledeck::testing
