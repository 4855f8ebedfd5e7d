#pragma once
// What the source's two pads share: the per-pass pause, the events that open every run, and
// the buffers they hand on.
#include <gst/gst.h>

#include <cstdint>

namespace korvelle {

// Each pass of a buffer loop sleeps 1 ms before it reads, so a loop never spins even when its
// reads yield nothing. Benchmarks switch the pause off to measure the source alone; nothing
// else does.
void SetReelfeedPassSleep(bool on);
void SleepOnePass();

// Sends stream-start (stream id "<element name>/<streamName>"), the caps (taken) and a time segment from 0.
// False when downstream refuses the caps.
bool PushRunStart(GstPad* pad, GstElement* element, const char* streamName, GstCaps* caps);

// A buffer holding a copy of `length` bytes: a sync point when `syncPoint`, else a delta unit,
// and the first of its run marked as a discontinuity.
GstBuffer* MakeSampleBuffer(const std::uint8_t* data, int length, bool syncPoint, bool first);

}  // namespace korvelle
