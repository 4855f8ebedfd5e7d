/*
 * Exercises Registry's static get, set and delete calls: each value keeps the type it was stored
 * with, a key is found by either path separator but only under its own hive, deleting a key takes
 * its subkeys with it, and a corrupt, unreachable or FIFO settings file reads as absent and is
 * left untouched. The tests choose the file through KORVELLE_REGISTRY or KORVELLE_CLASSES with
 * setenv, so each test that changes one sets it back before it ends.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/registry.h"
#include "platform/testing/fifo_guard.h"
#include "platform/testing/test_environment.h"

using korvelle::Hive;
using korvelle::Registry;

namespace {

TEST(Registry, StringsAndDwordsKeepTheirTypes) {
  const char* key = "Software\\Velmora\\Korvelle\\ConvertFilePosition";
  // Read before any write: an absent value is an empty optional, not an empty string.
  EXPECT_FALSE(Registry::GetString(Hive::LocalMachine, key, "Path"));
  // The space, both slashes and the non-ASCII character check that the round trip keeps the text
  // byte for byte.
  ASSERT_TRUE(Registry::SetString(Hive::LocalMachine, key, "Path", "/home/a b/ü"));
  EXPECT_EQ(Registry::GetString(Hive::LocalMachine, key, "Path"), "/home/a b/ü");
  // The other separator names the same key; another hive is another key.
  EXPECT_EQ(Registry::GetString(Hive::LocalMachine, "Software/Velmora/Korvelle/ConvertFilePosition",
                                "Path"),
            "/home/a b/ü");
  // The same key and value name under another hive must not see the value stored above.
  EXPECT_FALSE(Registry::GetString(Hive::CurrentUser, key, "Path"));

  const char* divx = "Software\\DivXNetworks\\DivX4Windows";
  ASSERT_TRUE(Registry::SetDword(Hive::CurrentUser, divx, "Disable Logo", 1));
  // The top bit is set, so this checks that the full unsigned 32-bit range comes back rather than
  // a signed or shortened value.
  ASSERT_TRUE(Registry::SetDword(Hive::CurrentUser, divx, "Brightness", 0xFFFFFF80u));
  EXPECT_EQ(Registry::GetDword(Hive::CurrentUser, divx, "Disable Logo"), 1u);
  EXPECT_EQ(Registry::GetDword(Hive::CurrentUser, divx, "Brightness"), 0xFFFFFF80u);
  // A read of the wrong type reads as absent instead of converting the stored value.
  EXPECT_FALSE(Registry::GetString(Hive::CurrentUser, divx, "Brightness")) << "a DWORD is no string";
  EXPECT_FALSE(Registry::GetDword(Hive::LocalMachine, key, "Path")) << "a string is no DWORD";

  // Strings that look like tagged values stay strings.
  for (const char* tricky : {"dword:00000001", "str:x", ""}) {
    // Each text is stored as a string, so the DWORD read below must fail; the empty string must
    // still read back as present and empty.
    ASSERT_TRUE(Registry::SetString(Hive::CurrentUser, "T", "v", tricky));
    EXPECT_EQ(Registry::GetString(Hive::CurrentUser, "T", "v"), tricky);
    EXPECT_FALSE(Registry::GetDword(Hive::CurrentUser, "T", "v"));
  }
}

TEST(Registry, DeleteValueAndKey) {
  // The empty value name is the key's default value; deleting it must leave the subkey C alone.
  ASSERT_TRUE(Registry::SetString(Hive::CurrentUser, "A\\B", "", "default"));
  ASSERT_TRUE(Registry::SetString(Hive::CurrentUser, "A\\B\\C", "x", "1"));
  ASSERT_TRUE(Registry::SetString(Hive::CurrentUser, "A\\D", "y", "2"));
  EXPECT_EQ(Registry::GetString(Hive::CurrentUser, "A\\B", ""), "default");
  ASSERT_TRUE(Registry::DeleteValue(Hive::CurrentUser, "A\\B", ""));
  EXPECT_FALSE(Registry::GetString(Hive::CurrentUser, "A\\B", ""));
  EXPECT_EQ(Registry::GetString(Hive::CurrentUser, "A\\B\\C", "x"), "1");
  // Deleting A\B removes its subkey C as well, while the sibling A\D stays.
  ASSERT_TRUE(Registry::DeleteKey(Hive::CurrentUser, "A\\B"));
  EXPECT_FALSE(Registry::GetString(Hive::CurrentUser, "A\\B\\C", "x"));
  EXPECT_EQ(Registry::GetString(Hive::CurrentUser, "A\\D", "y"), "2");
}

TEST(Registry, CorruptOrUnreadableFileReadsAsAbsentAndIsKept) {
  const std::string path = korvelle::testing::TempDir() + "/corrupt.ini";
  // An unclosed section header, an unterminated quote and control and high bytes, so the file
  // cannot be parsed.
  const std::string garbage = "[HKEY_CURRENT_USER\nPath=\"unterminated\n\x01\x02\xff[[[\n";
  std::ofstream(path, std::ios::binary) << garbage;
  // Overwrite 1 replaces the registry path already set; the test points it back at registry.ini in
  // the temp directory at the end.
  setenv("KORVELLE_REGISTRY", path.c_str(), 1);
  // Stderr is captured so the test can check that the unreadable path is reported, and reported
  // only once across the three failing calls.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Registry::GetString(Hive::CurrentUser, "Software", "Path"));
  // The write fails too: a file that could not be parsed is never replaced.
  EXPECT_FALSE(Registry::SetString(Hive::CurrentUser, "Software", "Path", "x"));
  EXPECT_FALSE(Registry::GetDword(Hive::CurrentUser, "Software", "Path"));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(path), std::string::npos);
  // Equal first and last positions mean the path appears exactly once.
  EXPECT_EQ(err.find(path), err.rfind(path)) << "reported once";
  std::ifstream in(path, std::ios::binary);
  // The file is read back whole and must still be the same bytes.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), garbage) << "left as it was";

  // A path whose directory does not exist also reads as absent.
  setenv("KORVELLE_REGISTRY", (korvelle::testing::TempDir() + "/no/such/dir/r.ini").c_str(), 1);
  EXPECT_FALSE(Registry::GetString(Hive::CurrentUser, "Software", "Path"));
  setenv("KORVELLE_REGISTRY", (korvelle::testing::TempDir() + "/registry.ini").c_str(), 1);
}

// A FIFO where the settings file should be (or the class registry) would block every read
// until someone writes to it: it reads as no settings at once and is never written.
TEST(Registry, FifoInPlaceOfTheFileReadsAsAbsentAtOnceAndIsKept) {
  // Each case pairs the variable naming a file with the hive that is read from that file.
  const struct {
    const char* variable;
    Hive hive;
  } cases[] = {{"KORVELLE_REGISTRY", Hive::CurrentUser}, {"KORVELLE_CLASSES", Hive::ClassesRoot}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variable);
    const std::string fifo = korvelle::testing::TempDir() + "/" + c.variable + ".fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The value is copied into saved because a later setenv may invalidate the pointer getenv
    // returned.
    const char* old = getenv(c.variable);
    const std::string saved = old ? old : "";
    setenv(c.variable, fifo.c_str(), 1);
    // The starting values are all present or true, so the expectations below prove that each call
    // ran and returned absent or false.
    std::optional<std::string> read = "unset";
    std::optional<std::uint32_t> dword = 7;
    bool written = true;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(korvelle::testing::EndsWithoutWaitingOnFifos(
        [&] {
          read = Registry::GetString(c.hive, "Software\\Velmora", "Path");
          dword = Registry::GetDword(c.hive, "Software\\Velmora", "Count");
          written = Registry::SetString(c.hive, "Software\\Velmora", "Path", "x");
        },
        {fifo}));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(read);
    EXPECT_FALSE(dword);
    EXPECT_FALSE(written);
    EXPECT_NE(err.find(fifo), std::string::npos) << err;
    // lstat examines the path itself; S_ISFIFO shows that no call replaced the FIFO with a regular
    // file.
    struct stat st {};
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "left as it was";
    // Restores the variable exactly as it was, unsetting it if it had not been set.
    if (old) {
      setenv(c.variable, saved.c_str(), 1);
    } else {
      unsetenv(c.variable);
    }
  }
}

}  // namespace
