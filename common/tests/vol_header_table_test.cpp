/*
 * Checks every VOL header table entry bit by bit against the field layout of a simple-profile
 * video object layer header. BitReader walks one entry most significant bit first and reports any
 * read past its end. The test reads the fields in stream order, compares the size fields with a
 * per-code table, and finally checks that ResolutionFromCode gives the same size for each code.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "common/vol_header_table.h"

namespace {

// Reads the bits of one table entry, most significant first; reading past the end fails.
class BitReader {
 public:
  // Holds a reference to the entry, so the entry must outlive the reader; the table entries are
  // static constants.
  explicit BitReader(const korvelle::VolHeader& bytes) : bytes_(bytes) {}
  std::uint32_t Read(int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
      EXPECT_LT(pos_, bytes_.size() * 8) << "read past the entry";
      // After the failure is reported, the bits gathered so far are returned, so later reads fail
      // as well without touching memory past the entry.
      if (pos_ >= bytes_.size() * 8) return v;
      // Bit pos_ lives in byte pos_/8, counted from that byte's top bit: pos_ = 10 reads byte 1
      // shifted right by 5.
      v = v << 1 | ((bytes_[pos_ / 8] >> (7 - pos_ % 8)) & 1u);
      ++pos_;
    }
    return v;
  }
  std::size_t Position() const { return pos_; }

 private:
  const korvelle::VolHeader& bytes_;
  std::size_t pos_ = 0;
};

// Each entry parsed as a video object layer header: the size, the time resolution and every
// flag that the decoders act on, ending exactly on the entry's last bit.
TEST(VolHeaderTable, EveryEntryDescribesItsFrameSize) {
  struct Case {
    std::uint32_t timeResolution;
    std::uint32_t width;
    std::uint32_t height;
  };
  // Rows are in ResolutionCode order and must match kFrameSizes, because the test checks both
  // against the same row.
  const Case cases[] = {{30000, 352, 240}, {30000, 720, 240}, {30000, 720, 480},
                        {25, 352, 288},    {25, 720, 288},    {25, 720, 576}};
  static_assert(korvelle::VolHeaderTable.size() == 6);
  for (std::int32_t code = 0; code < 6; ++code) {
    SCOPED_TRACE(testing::Message() << "code " << code);
    const Case& c = cases[code];
    BitReader bits(korvelle::VolHeaderTable[static_cast<std::size_t>(code)]);
    EXPECT_EQ(bits.Read(32), 0x00000101u) << "video object 1";
    EXPECT_EQ(bits.Read(32), 0x00000121u) << "video object layer 1";
    EXPECT_EQ(bits.Read(1), 0u) << "random_accessible_vol";
    EXPECT_EQ(bits.Read(8), 1u) << "simple object type";
    EXPECT_EQ(bits.Read(1), 1u) << "is_object_layer_identifier";
    EXPECT_EQ(bits.Read(4), 1u) << "verid";
    EXPECT_EQ(bits.Read(3), 1u) << "priority";
    EXPECT_EQ(bits.Read(4), 1u) << "aspect_ratio_info";
    EXPECT_EQ(bits.Read(1), 1u) << "vol_control_parameters";
    EXPECT_EQ(bits.Read(2), 1u) << "chroma_format 4:2:0";
    EXPECT_EQ(bits.Read(1), 1u) << "low_delay";
    EXPECT_EQ(bits.Read(1), 0u) << "vbv_parameters";
    EXPECT_EQ(bits.Read(2), 0u) << "rectangular";
    EXPECT_EQ(bits.Read(1), 1u) << "marker";
    EXPECT_EQ(bits.Read(16), c.timeResolution);
    EXPECT_EQ(bits.Read(1), 1u) << "marker";
    EXPECT_EQ(bits.Read(1), 0u) << "fixed_vop_rate";
    EXPECT_EQ(bits.Read(1), 1u) << "marker";
    EXPECT_EQ(bits.Read(13), c.width);
    EXPECT_EQ(bits.Read(1), 1u) << "marker";
    EXPECT_EQ(bits.Read(13), c.height);
    EXPECT_EQ(bits.Read(1), 1u) << "marker";
    EXPECT_EQ(bits.Read(1), 0u) << "interlaced";
    EXPECT_EQ(bits.Read(1), 1u) << "obmc_disable";
    EXPECT_EQ(bits.Read(1), 0u) << "sprite_enable";
    EXPECT_EQ(bits.Read(1), 0u) << "not_8_bit";
    EXPECT_EQ(bits.Read(1), 0u) << "quant_type";
    EXPECT_EQ(bits.Read(1), 1u) << "complexity_estimation_disable";
    EXPECT_EQ(bits.Read(1), 1u) << "resync_marker_disable";
    EXPECT_EQ(bits.Read(1), 0u) << "data_partitioned";
    EXPECT_EQ(bits.Read(1), 0u) << "scalability";
    EXPECT_EQ(bits.Read(3), 0b011u) << "stuffing";
    // The fields add up to 152 bits, which is 19 × 8, so the walk must end exactly on the entry's
    // last bit with no bits left unread.
    EXPECT_EQ(bits.Position(), korvelle::kVolHeaderSize * 8);

    std::int32_t w = 0, h = 0;
    ASSERT_TRUE(korvelle::ResolutionFromCode(code, &w, &h));
    EXPECT_EQ(static_cast<std::uint32_t>(w), c.width);
    EXPECT_EQ(static_cast<std::uint32_t>(h), c.height);
  }
}

}  // namespace
