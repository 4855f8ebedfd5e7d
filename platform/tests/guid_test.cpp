/*
 * Tests GUIDs in the registry form "{8-4-4-4-12}": building one at compile time, its fields,
 * formatting, and parsing that refuses malformed strings.
 */
#include <gtest/gtest.h>

#include "platform/guid.h"

TEST(Guid, RoundTripsTheRegistryForm) {
  constexpr GUID g = MakeGuid("{7A9A61B9-14C9-4ED3-8029-5C88FA6F0345}");
  EXPECT_EQ(g.Data1, 0x7A9A61B9u);
  EXPECT_EQ(g.Data2, 0x14C9);
  EXPECT_EQ(g.Data3, 0x4ED3);
  // Data4 holds the last two groups byte by byte: 0x80 opens "8029", and 0x45 ends "5C88FA6F0345".
  EXPECT_EQ(g.Data4[0], 0x80);
  EXPECT_EQ(g.Data4[7], 0x45);
  EXPECT_EQ(GuidToString(g), "{7A9A61B9-14C9-4ED3-8029-5C88FA6F0345}");
  // Parsing takes lowercase without braces; GuidToString writes uppercase with braces.
  EXPECT_EQ(ParseGuid("7a9a61b9-14c9-4ed3-8029-5c88fa6f0345"), g);
}

TEST(Guid, RejectsMalformedStrings) {
  // Empty, one hex digit short or long, a non-hex G, a misplaced dash, round brackets, or only one
  // brace.
  for (const char* bad : {"", "{}", "{7A9A61B9-14C9-4ED3-8029-5C88FA6F034}",
                          "{7A9A61B9-14C9-4ED3-8029-5C88FA6F03455}",
                          "{7A9A61B9-14C9-4ED3-8029-5C88FA6F034G}",
                          "{7A9A61B914C9-4ED3-8029-5C88FA6F0345-}",
                          "(7A9A61B9-14C9-4ED3-8029-5C88FA6F0345)",
                          "{7A9A61B9-14C9-4ED3-8029-5C88FA6F0345",
                          "7A9A61B9-14C9-4ED3-8029-5C88FA6F0345}"}) {
    EXPECT_FALSE(ParseGuid(bad).has_value()) << bad;
  }
}
