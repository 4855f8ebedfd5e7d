#pragma once
// The source's audio pad "2" ("Audio Output"): the G.726 blocks of the loaded channel, without
// time stamps, in play mode 1 while the audio selection is 2. Its task runs only while the pad
// is linked.
#include <gst/gst.h>

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/hresult.h"
#include "source/backup_stream_reader.h"

namespace korvelle {

class CReelfeedAudioPin {
 public:
  CReelfeedAudioPin(CBackupStreamReader* reader, GstElement* element, GstPad* pad);
  CReelfeedAudioPin(const CReelfeedAudioPin&) = delete;
  CReelfeedAudioPin& operator=(const CReelfeedAudioPin&) = delete;

  // Run start, after the video pad's: the audio starts at the run's time.
  HRESULT OnThreadCreate();
  // One pass of the buffer loop; the pad's task calls it.
  void Pass();
  HRESULT OnThreadDestroy();

  static GstCaps* Caps();

 private:
  void EndLoop();

  CBackupStreamReader* reader_;
  GstElement* element_;
  GstPad* pad_;
  std::mutex pinLock_;
  std::vector<std::uint8_t> buffer_;
  int length_ = 0;
  bool firstSample_ = true;
  bool loopBegun_ = false;
};

}  // namespace korvelle
