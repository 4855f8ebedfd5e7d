/*
 * Tests reading the day's record text into per-channel segment lists, along with the decimal
 * reader beneath it, the split of hour values back into a time of day, and segment sorting.
 * Records are built by joining fields with S and using At for the times. Dump flattens every list
 * into strings so each case compares one vector.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "hourline/recording_segment.h"
#include "hourline/segment_list.h"
#include "hourline/time_state.h"

namespace korvelle::hourline {
namespace {

// This is a whole multiple of 86400, so TimeOfDayOf maps At(h, m, s) exactly back to h:m:s. For
// example, At(8, 0, 0) is kDay + 28800, which reads as 08:00:00.
constexpr std::int64_t kDay = 1710460800;  // 2024-03-15 00:00:00 UTC
// The field separator as a string, so that test records can be built by plain concatenation.
const std::string S = "\x1E";

// The recording time h:m:s past the given day, as the decimal text that a start or end field
// holds.
std::string At(int h, int m, int s, std::int64_t day = kDay) {
  return std::to_string(day + h * 3600 + m * 60 + s);
}

// Every parsed segment as "channel:start-end:type", channel by channel in list order.
std::vector<std::string> Dump(const ChannelSegments& lists) {
  std::vector<std::string> out;
  for (const SegmentList& list : lists) {
    for (const RecordingSegment& s : list) {
      char line[64];
      // A separator byte as the type prints as RS and a zero type prints as NUL, so both parser
      // outcomes stay visible. The one-letter temporary string lives until snprintf has returned.
      std::snprintf(line, sizeof line, "%d:%02d:%02d:%02d-%02d:%02d:%02d:%s", s.channel,
                    s.startHour, s.startMinute, s.startSecond, s.endHour, s.endMinute,
                    s.endSecond,
                    s.type == '\x1E' ? "RS" : (s.type == 0 ? "NUL" : std::string(1, s.type).c_str()));
      out.push_back(line);
    }
  }
  return out;
}

struct ParseCase {
  const char* name;
  std::string text;
  std::vector<std::string> expected;
};

TEST(TimeState, ParsesRecordsAndStopsWhereASeparatorIsMissing) {
  // Records a and c are on channel 2 and b is on channel 9. Dump shows both channel-2 records
  // before the channel-9 one, although b came between them in the text.
  const std::string a = "2" + S + At(8, 0, 0) + S + At(9, 0, 0) + S + "M" + S;
  const std::string b = "9" + S + At(10, 0, 0) + S + At(11, 0, 0) + S + "Alarm" + S;
  const std::string c = "2" + S + At(12, 0, 0) + S + At(12, 30, 5) + S + "S" + S;
  // In the empty-type case, the fourth separator is taken as the letter, and the next separator
  // closes that record at once, so parsing resumes at b. The channels -1 and 99999999999999999999
  // (which saturates to 2147483647) fail the 0..15 check just as 16 does. The saturated end
  // 2147483647 leaves 11647 s after taking the remainder of 86400, which is 03:14:07.
  const std::vector<ParseCase> cases = {
      {"empty", "", {}},
      {"two channels, list per channel",
       a + b + c,
       {"2:08:00:00-09:00:00:M", "2:12:00:00-12:30:05:S", "9:10:00:00-11:00:00:A"}},
      {"only the first letter of the type counts", b, {"9:10:00:00-11:00:00:A"}},
      {"empty type field takes the separator and goes on",
       "2" + S + At(8, 0, 0) + S + At(9, 0, 0) + S + S + b,
       {"2:08:00:00-09:00:00:RS", "9:10:00:00-11:00:00:A"}},
      {"missing closing separator keeps the record",
       a + "4" + S + At(1, 2, 3) + S + At(4, 5, 6) + S + "V",
       {"2:08:00:00-09:00:00:M", "4:01:02:03-04:05:06:V"}},
      {"type separator at the very end keeps the record with no letter",
       a + "4" + S + At(1, 2, 3) + S + At(4, 5, 6) + S,
       {"2:08:00:00-09:00:00:M", "4:01:02:03-04:05:06:NUL"}},
      {"no type separator drops the record",
       a + "4" + S + At(1, 2, 3) + S + At(4, 5, 6),
       {"2:08:00:00-09:00:00:M"}},
      {"no end separator drops the record", a + "4" + S + At(1, 2, 3), {"2:08:00:00-09:00:00:M"}},
      {"no start separator drops the record", a + "4", {"2:08:00:00-09:00:00:M"}},
      {"text without separators", "garbage", {}},
      {"channel outside 0..15 is dropped, parsing goes on",
       "16" + S + At(1, 0, 0) + S + At(2, 0, 0) + S + "A" + S + "-1" + S + At(1, 0, 0) + S +
           At(2, 0, 0) + S + "A" + S + "99999999999999999999" + S + At(1, 0, 0) + S +
           At(2, 0, 0) + S + "A" + S + b,
       {"9:10:00:00-11:00:00:A"}},
      {"negative start or end is dropped, parsing goes on",
       "1" + S + "-5" + S + At(2, 0, 0) + S + "A" + S + "1" + S + At(2, 0, 0) + S +
           "-99999999999999999999" + S + "A" + S + b,
       {"9:10:00:00-11:00:00:A"}},
      {"a field without digits reads as 0",
       S + At(3, 0, 0) + S + S + "N" + S,
       {"0:03:00:00-00:00:00:N"}},
      {"blanks and a plus sign before a number",
       " +3" + S + "  " + At(3, 0, 0) + S + "\t" + At(4, 0, 0) + "junk" + S + "P" + S,
       {"3:03:00:00-04:00:00:P"}},
      {"long digit runs saturate to a valid time",
       "5" + S + "000000000000000000000" + At(6, 0, 0) + S + "99999999999999999999" + S + "A" + S,
       {"5:06:00:00-03:14:07:A"}},
      {"dates are dropped; across midnight the end comes before the start",
       "7" + S + At(23, 0, 0) + S + At(1, 0, 0, kDay + 86400) + S + "A" + S,
       {"7:23:00:00-01:00:00:A"}},
      {"unsorted and overlapping records are kept as given",
       "1" + S + At(10, 0, 0) + S + At(11, 0, 0) + S + "A" + S + "1" + S + At(8, 0, 0) + S +
           At(10, 30, 0) + S + "A" + S + "1" + S + At(8, 0, 0) + S + At(9, 0, 0) + S + "A" + S,
       {"1:10:00:00-11:00:00:A", "1:08:00:00-10:30:00:A", "1:08:00:00-09:00:00:A"}},
  };
  for (const ParseCase& c : cases) {
    // Fresh lists for each case, because ParseTimeState only appends and would otherwise mix
    // cases.
    ChannelSegments lists;
    ParseTimeState(c.text, lists);
    EXPECT_EQ(Dump(lists), c.expected) << c.name;
  }
}

TEST(TimeState, SegmentHoursComeFromTheSharedConversion) {
  ChannelSegments lists;
  ParseTimeState("0" + S + At(8, 30, 15) + S + At(23, 59, 59) + S + "A" + S, lists);
  ASSERT_EQ(lists[0].size(), 1u);
  const RecordingSegment& s = lists[0].items()[0];
  EXPECT_EQ(s.startHours, HoursOf(8, 30, 15));
  EXPECT_EQ(s.endHours, HoursOf(23, 59, 59));
  // 8 + 30/60 + 15/3600 hours.
  EXPECT_FLOAT_EQ(s.startHours, 8.5041666f);
}

TEST(TimeState, ParseDecimalReadsLikeAPlainConversionWithSaturation) {
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  const struct {
    const char* text;
    std::int32_t value;
  } cases[] = {
      {"", 0},          {"abc", 0},         {"  42x", 42},          {"-7", -7},
      {"+3", 3},        {"- 3", 0},         {"2147483647", kMax},   {"2147483648", kMax},
      {"-2147483648", kMin}, {"-2147483649", kMin}, {"123456789012345678901234567890", kMax},
      {"-123456789012345678901234567890", kMin},
  };
  // Values past 2147483647 clamp to the limits. "- 3" reads as 0 because a blank may not follow
  // the sign.
  for (const auto& c : cases) EXPECT_EQ(ParseDecimal(c.text, 0), c.value) << c.text;
}

TEST(TimeOfDay, SplitHoursInvertsHoursOfForEverySecondOfTheDay) {
  // Every one of the 86400 seconds of a day must survive the round trip through a float hour value
  // exactly, with no second lost to rounding.
  for (int t = 0; t < 86400; ++t) {
    const TimeOfDay expected{t / 3600, t / 60 % 60, t % 60};
    ASSERT_EQ(SplitHours(HoursOf(expected.hour, expected.minute, expected.second)), expected)
        << t;
  }
}

TEST(TimeOfDay, SplitHoursCarriesAndLimits) {
  const struct {
    float hours;
    TimeOfDay expected;
  } cases[] = {
      {23.9999f, {24, 0, 0}}, {10.5f, {10, 30, 0}},   {24.0f, {24, 0, 0}},
      {30.0f, {24, 0, 0}},    {0.0f, {0, 0, 0}},      {5e9f, {24, 0, 0}},
  };
  // 23.9999 h is 86399.64 s, and it is expected as 24:00:00, so the split goes to the nearer
  // second and carries into the hour. 30 and 5e9 are held at 24:00:00.
  for (const auto& c : cases) EXPECT_EQ(SplitHours(c.hours), c.expected) << c.hours;
}

TEST(SegmentList, SortsByStartOrEndOnlyWhenTheOrderDiffers) {
  SegmentList list;
  // Unordered and with a duplicate 10, so the sort has to move items. End minutes are capped at
  // 59.
  const int starts[] = {50, 10, 40, 10, 30, 20, 0, 90, 70, 60, 80, 5};
  for (int s : starts) {
    RecordingSegment seg;
    seg.startMinute = static_cast<std::uint8_t>(s);
    seg.endMinute = static_cast<std::uint8_t>(100 - s > 59 ? 59 : 100 - s);
    seg.startHour = static_cast<std::uint8_t>(s / 60);
    list.Append(seg);
  }
  // Appending marks the list as unordered, so the first PutInOrder has to sort.
  EXPECT_EQ(list.order(), SegmentList::Order::None);
  list.PutInOrder(SegmentList::Order::ByStart);
  EXPECT_EQ(list.order(), SegmentList::Order::ByStart);
  for (std::size_t i = 1; i < list.size(); ++i) {
    EXPECT_LE(CompareByStart(list.items()[i - 1], list.items()[i]), 0) << i;
  }
  // Switching the key re-sorts the same items by their end times.
  list.PutInOrder(SegmentList::Order::ByEnd);
  for (std::size_t i = 1; i < list.size(); ++i) {
    EXPECT_LE(CompareByEnd(list.items()[i - 1], list.items()[i]), 0) << i;
  }
  list.Clear();
  EXPECT_EQ(list.order(), SegmentList::Order::None);
  list.PutInOrder(SegmentList::Order::ByStart);
  EXPECT_EQ(list.order(), SegmentList::Order::None) << "an empty list records no order";
}

TEST(SegmentList, SortsLargeAndAlreadyOrderedListsCompletely) {
  // Two runs of 20000 starts, 4 seconds apart: one ascending and one descending from 86399 to
  // 6403. These check that both already-ordered and reversed input end up fully sorted.
  for (const bool descending : {false, true}) {
    std::vector<RecordingSegment> items(20000);
    for (int i = 0; i < 20000; ++i) {
      const int t = descending ? 86399 - i * 4 : i * 4;
      items[i].startHour = static_cast<std::uint8_t>(t / 3600);
      items[i].startMinute = static_cast<std::uint8_t>(t / 60 % 60);
      items[i].startSecond = static_cast<std::uint8_t>(t % 60);
    }
    SortSegments(items, &CompareByStart);
    for (std::size_t i = 1; i < items.size(); ++i) {
      ASSERT_LE(CompareByStart(items[i - 1], items[i]), 0) << i;
    }
  }
}

}  // namespace
}  // namespace korvelle::hourline
