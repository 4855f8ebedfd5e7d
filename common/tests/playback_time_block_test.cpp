#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "common/playback_time_block.h"
#include "platform/shared_memory_block.h"

namespace {

using korvelle::PlaybackTimeBlock;

TEST(PlaybackTimeBlock, FirstUserZeroesLaterUsersAcrossProcessesKeepValues) {
  PlaybackTimeBlock* view = korvelle::OpenPlaybackTimeBlock();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(korvelle::OpenPlaybackTimeBlock(), view) << "one view per library";
  EXPECT_EQ(view->CurrentTime, 0);
  EXPECT_EQ(view->ShowFrames, 0);
  EXPECT_EQ(view->SeekFlag, 0);
  EXPECT_EQ(view->ShownDay, 0);
  korvelle::WriteField(view->CurrentTime, 1'300'000'000);
  korvelle::WriteField(view->ShownDay, 17);

  // Another process (another library in the design) sees the values and writes back.
  const pid_t pid = fork();
  if (pid == 0) {
    korvelle::ReleasePlaybackTimeBlock();  // the child's inherited view
    PlaybackTimeBlock* v = korvelle::OpenPlaybackTimeBlock();
    const bool ok = v && korvelle::ReadField(v->CurrentTime) == 1'300'000'000 &&
                    korvelle::ReadField(v->ShownDay) == 17;
    if (v) korvelle::WriteField(v->SeekFlag, 1);
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(korvelle::ReadField(view->SeekFlag), 1);

  korvelle::ReleasePlaybackTimeBlock();
  EXPECT_EQ(korvelle::PlaybackTimeView(), nullptr);
  // With no live user left, the next one starts from zeros again.
  PlaybackTimeBlock* again = korvelle::OpenPlaybackTimeBlock();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(korvelle::ReadField(again->CurrentTime), 0);
  korvelle::ReleasePlaybackTimeBlock();
}

}  // namespace

namespace {

// A library holds its view through a static scope that releases it when the library is
// unloaded, after the other statics may be gone: exit must stay clean.
TEST(PlaybackTimeBlock, ModuleScopeReleasesCleanlyAtExit) {
  const pid_t pid = fork();
  if (pid == 0) {
    static korvelle::PlaybackTimeBlockModuleScope scope;
    std::exit(korvelle::PlaybackTimeView() ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
