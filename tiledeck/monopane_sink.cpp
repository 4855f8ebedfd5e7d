#include "tiledeck/monopane_sink.h"

#include "tiledeck/com_error.h"
#include "tiledeck/tiledeck_panel.h"

namespace korvelle::tiledeck {

CMonopaneSink::CMonopaneSink(CTiledeckPanel* panel, IMonopane* monopane)
    : panel_(panel), monopane_(monopane) {
  std::uint32_t cookie = 0;
  if (monopane_ && SUCCEEDED(monopane_->Advise(this, &cookie))) cookie_ = cookie;
}

CMonopaneSink::~CMonopaneSink() {
  if (cookie_ != kNotAdvised && monopane_) monopane_->Unadvise(cookie_);
  cookie_ = kNotAdvised;
  monopane_.Reset();
}

int CMonopaneSink::Channel() {
  int c = -1;
  monopane_->get_ChannelIndex(&c);
  return c;
}

// The panel's answer to an event may fail in the viewer; the viewer that fired it has
// nothing to do with that failure, so it stops here. The panel may destroy this sink inside
// the call: nothing of it is touched afterwards.
void CMonopaneSink::ViewSelect(int nViewSelect) {
  try {
    panel_->SelectView(Channel(), nViewSelect);
  } catch (const ComError&) {
  }
}

void CMonopaneSink::AudioSelect(int nAudioSelect) {
  try {
    panel_->OnViewAudioSelect(Channel(), nAudioSelect);
  } catch (const ComError&) {
  }
}

void CMonopaneSink::EndOfStream() {
  try {
    panel_->OnViewEndOfStream();
  } catch (const ComError&) {
  }
}

}  // namespace korvelle::tiledeck
