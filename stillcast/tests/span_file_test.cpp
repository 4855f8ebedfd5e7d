#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/testing/test_environment.h"
#include "stillcast/span_file.h"

namespace {

using korvelle::stillcast::DecimalValue;
using korvelle::stillcast::SpanFile;

TEST(SpanFile, ParsesFirstStartAndLastEnd) {
  struct Case {
    const char* name;
    std::string text;
    std::int32_t start, end;
  };
  const std::string longToken(5000, 'x');
  const Case cases[] = {
      {"the nine tokens", "S x 1000 E x 2000 E x 3000", 1000, 3000},
      {"a second S changes nothing", "S x 1000 S x 500 E x 2000", 1000, 2000},
      {"the generator's lines", "S 03M 1709280000\nE 03M 1709280059\nS 01N 1709280100\nE 01N 1709280200\n",
       1709280000, 1709280200},
      {"stand-alone tokens are skipped", "junk 12 S a 10 more E b 20 tail", 10, 20},
      {"tokens of any length", longToken + " S " + longToken + " 77 E " + longToken + " 88", 77, 88},
      {"tabs and CR LF", "S\tx\t5\r\nE\tx\t9\r\n", 5, 9},
      {"no E: an end before every start", "S x 1000", 1000, INT_MIN},
      {"no S: a start after every end", "E x 2000", INT_MAX, 2000},
      {"empty", "", INT_MAX, INT_MIN},
      {"an entry cut short ends the reading", "S x 10 E x 20 E x", 10, 20},
      {"letters only count at the token's start", "xS x 10 S x 30 E y 40", 30, 40},
      {"Start and End words count as S and E", "Start x 10 End x 40", 10, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SpanFile span = SpanFile::Parse(c.text);
    EXPECT_EQ(span.SpanStart, c.start);
    EXPECT_EQ(span.SpanEnd, c.end);
  }
}

TEST(SpanFile, DecimalValueReadsLeadingDigitsWithinThe32BitRange) {
  const std::pair<const char*, std::int32_t> cases[] = {
      {"1709280000", 1709280000}, {"-5", -5}, {"+7", 7},  {"12ab", 12},
      {"ab", 0},                  {"", 0},    {"99999999999999999999", INT_MAX},
      {"-99999999999", INT_MIN},
  };
  for (const auto& [token, value] : cases) EXPECT_EQ(DecimalValue(token), value) << token;
}

// The exact name comes first; only a drive-letter name is retried on other drives, and never
// on "Y" or "Z".
TEST(SpanFile, CandidateNames) {
  EXPECT_EQ(SpanFile::CandidateNames("/media/disc/20240301/a.dvr"),
            std::vector<std::string>{"/media/disc/20240301/a.dvr.eve"});
  EXPECT_EQ(SpanFile::CandidateNames("relative/a.dvr"), std::vector<std::string>{"relative/a.dvr.eve"});
  EXPECT_EQ(SpanFile::CandidateNames("\\\\server\\a.dvr"),
            std::vector<std::string>{"\\\\server\\a.dvr.eve"});
  const std::vector<std::string> d = SpanFile::CandidateNames("d:\\x.dvr");
  ASSERT_EQ(d.size(), 22u);  // d, then D to X
  EXPECT_EQ(d[0], "d:\\x.dvr.eve");
  EXPECT_EQ(d[1], "D:\\x.dvr.eve");
  EXPECT_EQ(d[2], "E:\\x.dvr.eve");
  EXPECT_EQ(d.back(), "X:\\x.dvr.eve");
  EXPECT_EQ(SpanFile::CandidateNames("Y:\\x.dvr").size(), 1u);
  EXPECT_EQ(SpanFile::CandidateNames("z:\\x.dvr").size(), 1u);
}

TEST(SpanFile, ReadsTheSideFileBesideTheBackupFile) {
  namespace fs = std::filesystem;
  // A folder name far beyond the old 260 bytes.
  const std::string folder = korvelle::testing::TempDir() + "/" + std::string(200, 'f') + "/" +
                             std::string(200, 'g');
  fs::create_directories(folder);
  const std::string backup = folder + "/20240301_100000.dvr";
  std::ofstream(backup) << "x";
  EXPECT_FALSE(SpanFile::Read(backup).has_value()) << "no side file";
  std::ofstream(backup + ".eve") << "S 00N 100\nE 00N 200\n";
  const auto span = SpanFile::Read(backup);
  ASSERT_TRUE(span.has_value());
  EXPECT_EQ(span->SpanStart, 100);
  EXPECT_EQ(span->SpanEnd, 200);
  // A Linux path is never rewritten into one relative to the working directory (the old
  // drive-letter retry would have found this one).
  const fs::path cwd = fs::current_path();
  fs::current_path(korvelle::testing::TempDir());
  const std::string lonely = folder + "/lonely.dvr";
  const fs::path relative = "A" + lonely.substr(1) + ".eve";
  fs::create_directories(relative.parent_path());
  std::ofstream(relative) << "S 00N 100\nE 00N 200\n";
  EXPECT_FALSE(SpanFile::Read(lonely).has_value());
  fs::current_path(cwd);
  // A folder named like the side file is no side file.
  fs::create_directories(folder + "/dir.dvr.eve");
  EXPECT_FALSE(SpanFile::Read(folder + "/dir.dvr").has_value());
}

}  // namespace

namespace {

// A side file far larger than any real one (here 64 GB, sparse) is read only so far: the
// span comes from its first entries at once, never from memory filled with the whole file.
TEST(SpanFile, AHugeSideFileIsReadOnlyToItsBound) {
  const std::string backup = korvelle::testing::TempDir() + "/huge.dvr";
  std::ofstream(backup) << "x";
  {
    std::ofstream(backup + ".eve") << "S 00N 100\nE 00N 200\n";
  }
  std::filesystem::resize_file(backup + ".eve", 64ull << 30);
  const auto span = SpanFile::Read(backup);
  ASSERT_TRUE(span.has_value());
  EXPECT_EQ(span->SpanStart, 100);
  EXPECT_EQ(span->SpanEnd, 200);
}

}  // namespace
