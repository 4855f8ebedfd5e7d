// Ready-made media for tests, benchmarks and the demo.
#include "tools/mediagen/mediagen.h"

namespace korvelle::mediagen {
namespace {

// Seconds since 1970 of a UTC date and time (proleptic Gregorian calendar).
int64_t Utc(int y, int m, int d, int hh, int mm, int ss) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t days = era * 146097 + doe - 719468;
  return days * 86400 + hh * 3600 + mm * 60 + ss;
}

ChannelSpec Channel(int channel, int code, int fps = 0) {
  ChannelSpec c;
  c.channel = channel;
  c.sizes = {{0, code}};
  c.fps = fps;
  return c;
}

int MaxChannels(Layout layout) { return layout == Layout::Short ? 8 : 16; }

}  // namespace

MediumSpec OneFileMedium(Layout layout, std::int64_t start, int seconds,
                         std::vector<ChannelSpec> channels, int blockSeconds) {
  MediumSpec medium;
  medium.layout = layout;
  FileSpec f;
  f.startTime = start;
  f.seconds = seconds;
  f.blockSeconds = blockSeconds;
  f.channels = std::move(channels);
  medium.files = {f};
  return medium;
}

MediumSpec TinyMedium(Layout layout) {
  MediumSpec m;
  m.layout = layout;
  FileSpec f;
  f.startTime = Utc(2024, 3, 1, 10, 0, 0);
  f.seconds = 6;
  f.blockSeconds = 2;
  ChannelSpec a = Channel(0, 0, 10);
  a.sizes = {{0, 0}, {3, 2}};
  ChannelSpec b = Channel(1, 0, 10);
  b.audio = false;
  b.typeLetters = "M";
  f.channels = {a, b};
  m.files = {f};
  return m;
}

MediumSpec RealisticMedium(Layout layout) {
  MediumSpec m;
  m.layout = layout;
  FileSpec f;
  f.startTime = Utc(2024, 3, 14, 9, 0, 0);
  f.seconds = 3600;
  f.blockSeconds = layout == Layout::Long ? 2 : 10;
  for (int ch = 0; ch < MaxChannels(layout); ++ch) f.channels.push_back(Channel(ch, 0, 10));
  m.files = {f};
  m.quantizer = 8;
  return m;
}

MediumSpec DemoMedium(Layout layout) {
  MediumSpec m;
  m.layout = layout;
  const int blocks = layout == Layout::Long ? 2 : 10;
  const int channels = 8;
  const int fps = 10;
  auto file = [&](int64_t start, int seconds) {
    FileSpec f;
    f.startTime = start;
    f.seconds = seconds;
    f.blockSeconds = blocks;
    return f;
  };
  // Morning: four channels, one of them with a short and a long gap, one starting late.
  FileSpec morning = file(Utc(2024, 3, 14, 8, 0, 0), 300);
  for (int ch = 0; ch < channels; ++ch) morning.channels.push_back(Channel(ch, 0, fps));
  morning.channels[1].gaps = {{120, 5}, {300, 20}};
  morning.channels[1].typeLetters = "NMA";
  morning.channels[2].fromSecond = 90;
  morning.channels[5].audio = false;
  morning.channels[2].typeLetters = "M";
  morning.channels[3].toSecond = 240;
  morning.channels[3].typeLetters = "S";
  // Midday: full-size pictures on two channels, one changing size.
  FileSpec midday = file(Utc(2024, 3, 14, 12, 30, 0), 120);
  midday.channels = {Channel(0, 2, fps), Channel(1, 1, fps)};
  midday.channels[1].sizes = {{0, 1}, {60, 2}};
  midday.channels[0].typeLetters = "P";
  // Night: across midnight into the next day.
  FileSpec night = file(Utc(2024, 3, 14, 23, 55, 0), 600);
  for (int ch = 0; ch < channels; ++ch) night.channels.push_back(Channel(ch, 0, fps));
  night.channels[0].typeLetters = "V";
  night.channels[2].gaps = {{280, 20}};
  // Next morning.
  FileSpec next = file(Utc(2024, 3, 15, 9, 0, 0), 300);
  for (int ch = 0; ch < channels; ++ch) next.channels.push_back(Channel(ch, 0, fps));
  next.channels[0].gaps = {{60, 5}, {200, 20}};
  next.channels[0].typeLetters = "NA";
  next.channels[3].typeLetters = "M";
  m.files = {morning, midday, night, next};
  return m;
}

MediumSpec EdgeCaseMedium(Layout layout) {
  MediumSpec m;
  m.layout = layout;
  // Sizes: every code, changing mid-file at key frames; both VOL forms; gaps of 5 s and 20 s.
  FileSpec sizes;
  sizes.startTime = Utc(2024, 3, 14, 10, 0, 0);
  sizes.seconds = 40;
  sizes.blockSeconds = 3;
  ChannelSpec ntsc = Channel(0, 0, 5);
  ntsc.sizes = {{0, 0}, {2, 1}, {4, 2}};
  ntsc.gaps = {{6, 5}, {15, 20}};
  ntsc.typeLetters = "AMN";
  ChannelSpec pal = Channel(1, 3, 5);
  pal.sizes = {{0, 3}, {2, 4}, {4, 5}};
  pal.vol = VolMode::Never;
  pal.typeLetters = "P";
  ChannelSpec always = Channel(2, 0, 5);
  always.vol = VolMode::Always;
  always.audio = false;
  always.typeLetters = "S";
  always.tickAnomalies = {{TickAnomaly::Kind::StepBack, 3, 2}, {TickAnomaly::Kind::Equal, 5, 1}};
  sizes.channels = {ntsc, pal, always};
  sizes.oddRecords = {{OddRecord::Kind::UnknownKind, 0, 1, 0, 0},
                      {OddRecord::Kind::TagBit16, 2, 1, 1, 0},
                      {OddRecord::Kind::TagBit22, 2, 1, 2, 0},
                      {OddRecord::Kind::TagBit31, 2, 1, 3, 0},
                      {OddRecord::Kind::TruncatedLast, 0, 0, 0, 100}};
  // Across midnight, with the millisecond counter wrapping past 2^32.
  FileSpec midnight;
  midnight.startTime = Utc(2024, 3, 14, 23, 59, 50);
  midnight.seconds = 20;
  midnight.blockSeconds = 2;
  midnight.tickStart = 0xFFFFFFFFu - 5500u;
  midnight.channels = {Channel(0, 0, 5), Channel(3, 2, 5)};
  midnight.channels[1].typeLetters = "V";
  // Across a month end, ending in a record whose length is near 2^32.
  FileSpec month;
  month.startTime = Utc(2024, 3, 31, 23, 59, 55);
  month.seconds = 10;
  month.blockSeconds = 2;
  month.channels = {Channel(0, 3, 5), Channel(5, 5, 5)};
  month.oddRecords = {{OddRecord::Kind::UnknownKind, 5, 2, 0, 0x1234},
                      {OddRecord::Kind::OversizeLength, 0, 9, 0, 0xFFFFFFF0ll}};
  m.files = {sizes, midnight, month};
  if (layout == Layout::Short) {
    // Block ends inside the file as well as at its end.
    for (FileSpec& f : m.files) f.blockSeconds = 4;
  }
  return m;
}

}  // namespace korvelle::mediagen
