// Connecting and disconnecting a medium: the exact calls on the controls and the file manager,
// with the calendar's month and day events nested inside the connect.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "korvelle/control_ids.h"
#include "korvelle/tests/app_harness.h"

namespace korvelle::app::testing {
namespace {

using korvelle::testing::VaultCall;
using Calls = std::vector<std::string>;

// Channel 0 records 9:00:00-9:00:30 on the 14th of March 2024.
void DescribeMarch14(AppHarness& h) { h.AddDay(2024, 3, 14, {{0, At(9, 0, 0), At(9, 0, 30), "a.dvr"}}); }

// What a day selection of the 14th does: time state, go to first, its first frame.
Calls DaySelect14() {
  return {"event.DaySelect(14)",
          "vault.GetTimeState(14)",
          "hourline.SetDate(14)",
          "hourline.put_TimeState(ts14)",
          "hourline.put_VisibleChannelGroup(0xFFFFFFFF)",
          "hourline.put_PlaybackMode(8)",
          "hourline.GoToFirst",
          "hourline.GetTimeBarPosition -> 9:00:00",
          "hourline.put_PlaybackMode(8)",
          "vault.GetFileData(9, 0, 0)",
          "tiledeck.put_FileData(fd@9:00:00)",
          "tiledeck.put_PlaybackMode(8)",
          "hourline.SetTimeBarPosition(9:00:00)",
          "hourline.IsTimeBarPositionValid(0) -> 1",
          "tiledeck.Play"};
}

Calls Join(std::initializer_list<Calls> parts) {
  Calls all;
  for (const Calls& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The part of a connect before the calendar is touched, for a fresh calendar (no day).
Calls ConnectHead(int media, int channel, int dvrType) {
  Calls c = {"vault.GetDvrType(" + std::to_string(media) + ")", "view.SendCommand(248)",
             "vault.ConnectMedia(" + std::to_string(media) + ")"};
  if (media == kMediaSingleFile) c.push_back("vault.GetDvrType(3)");
  Calls rest = {"vault.GetDefaultChannel()",
                "vault.GetRecordDate()",
                "tiledeck.put_ChannelSelect(" + std::to_string(channel) + ")",
                "tiledeck.get_VisibleChannelGroup",
                "hourline.put_VisibleChannelGroup(0xFF)",
                "daygrid.get_CurrentDay -> 0",
                "hourline.put_TimeState()",
                "tiledeck.Connect",
                "tiledeck.Connect",
                "tiledeck.put_DvrType(" + std::to_string(dvrType) + ")",
                "tiledeck.get_VisibleChannelGroup",
                "hourline.put_VisibleChannelGroup(0xFF)"};
  c.insert(c.end(), rest.begin(), rest.end());
  return c;
}

struct ConnectCase {
  const char* name;
  int media;
  bool recordDate;       // the file manager reports the 14th of March 2024
  int shownMonth;        // the calendar's month before connecting (its clock says March)
  int defaultChannel;
  int dvrType;
  Calls calendar;        // the calls from the calendar's year and month on
  int channel;           // the channel selected
};
void PrintTo(const ConnectCase& c, std::ostream* os) { *os << c.name; }

class ConnectTable : public ::testing::TestWithParam<ConnectCase> {};

TEST_P(ConnectTable, CallsInOrder) {
  const ConnectCase& c = GetParam();
  AppHarness h;
  DescribeMarch14(h);
  if (c.recordDate) h.SetRecordDate(2024, 3, 14);
  h.vault->SetDefaultChannel(c.defaultChannel);
  h.vault->SetDvrType(c.media, c.dvrType);
  if (c.shownMonth != 3) h.daygridCtrl->Model().PutMonth(c.shownMonth);
  h.tiledeck->SetPlayAnswer([] { return S_OK; });  // whichever channel is shown
  h.log.Clear();

  EXPECT_EQ(h.controller.QueryDvrType(c.media), c.dvrType);
  EXPECT_TRUE(h.controller.ToggleConnection(c.media));

  EXPECT_EQ(h.Controls(), Join({ConnectHead(c.media, c.channel, c.dvrType), c.calendar}));
  EXPECT_TRUE(h.controller.Connected());
  EXPECT_EQ(h.tiledeck->Channel(), c.channel);
}

const Calls kMarchWithRecordDate = Join({{"daygrid.put_CurrentYear(2024)",
                                          "daygrid.put_CurrentMonth(3)",
                                          "event.MonthSelect(2024, 3)",
                                          "vault.GetDayState(2024, 3)",
                                          "daygrid.put_DayState(0x2000)"},
                                         DaySelect14(),
                                         {"vault.GetDayState(2024, 3)",
                                          "daygrid.put_DayState(0x2000)"},
                                         DaySelect14()});

INSTANTIATE_TEST_SUITE_P(
    Media, ConnectTable,
    ::testing::Values(
        // The month setter's MonthSelect puts the mask, and so does the connect: two day
        // selections ending in the same state.
        ConnectCase{"RecordDate", 0, true, 3, 0, 1, kMarchWithRecordDate, 0},
        // No record date: the calendar's own month, announced by the year getter.
        ConnectCase{"NoRecordDate", 0, false, 3, 0, 1,
                    Join({{"daygrid.get_CurrentYear", "event.MonthSelect(2024, 3)",
                           "vault.GetDayState(2024, 3)", "daygrid.put_DayState(0x2000)"},
                          DaySelect14(),
                          {"daygrid.get_CurrentMonth", "vault.GetDayState(2024, 3)",
                           "daygrid.put_DayState(0x2000)"},
                          DaySelect14()}),
                    0},
        // No record date and a month without recordings: the timeline empties, the viewer
        // is connected with nothing to show, and no day is selected.
        ConnectCase{"EmptyMonth", 0, false, 2, 0, 1,
                    {"daygrid.get_CurrentYear", "event.MonthSelect(2024, 2)",
                     "vault.GetDayState(2024, 2)", "daygrid.put_DayState(0x0)",
                     "hourline.put_TimeState()", "tiledeck.Connect", "daygrid.get_CurrentMonth",
                     "vault.GetDayState(2024, 2)", "daygrid.put_DayState(0x0)"},
                    0},
        // A single file asks its recorder type once more after connecting.
        ConnectCase{"SingleFile", 3, true, 3, 5, 2, kMarchWithRecordDate, 5},
        // A default channel the recorder does not have selects channel 0.
        ConnectCase{"ChannelPastEightChannelRecorder", 0, true, 3, 8, 2, kMarchWithRecordDate, 0},
        ConnectCase{"ChannelPastSixteen", 0, true, 3, 16, 1, kMarchWithRecordDate, 0},
        ConnectCase{"NegativeChannel", 2, true, 3, -1, 1, kMarchWithRecordDate, 0},
        ConnectCase{"LastChannelOfSixteen", 1, true, 3, 15, 1, kMarchWithRecordDate, 15}),
    [](const auto& info) { return std::string(info.param.name); });

// Not connected afterwards (a refused connect, a failing one, a disconnect): the controls are
// emptied, and a failing call reaches no handler as an exception.
struct EmptyCase {
  const char* name;
  HRESULT connectAnswer;
  bool connectFirst;
};
void PrintTo(const EmptyCase& c, std::ostream* os) { *os << c.name; }

class NotConnectedTable : public ::testing::TestWithParam<EmptyCase> {};

TEST_P(NotConnectedTable, EmptiesTheControls) {
  const EmptyCase& c = GetParam();
  AppHarness h;
  DescribeMarch14(h);
  h.SetRecordDate(2024, 3, 14);
  if (c.connectFirst) h.Connect();
  h.vault->SetResult(VaultCall::ConnectMedia, c.connectAnswer);
  h.log.Clear();

  EXPECT_FALSE(h.controller.ToggleConnection(0));
  const Calls disconnect = c.connectFirst ? Calls{"vault.DisconnectMedia()"} : Calls{"vault.ConnectMedia(0)"};
  Calls stop = {"view.SendCommand(248)"};
  if (c.connectFirst) {
    stop.insert(stop.end(), {"tiledeck.Stop", "daygrid.EnableControl(1)",
                             "hourline.put_PlaybackMode(0)", "hourline.EnableControl(1)"});
  }
  EXPECT_EQ(h.Controls(), Join({stop, disconnect,
                                {"tiledeck.Disconnect", "hourline.put_VisibleChannelGroup(0x0)",
                                 "daygrid.put_DayState(0x0)", "hourline.put_TimeState()"}}));
  EXPECT_FALSE(h.controller.Connected());
}

INSTANTIATE_TEST_SUITE_P(Answers, NotConnectedTable,
                         ::testing::Values(EmptyCase{"Refused", S_FALSE, false},
                                           EmptyCase{"Failing", E_FAIL, false},
                                           EmptyCase{"Disconnect", S_OK, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Connect, DisconnectNotAnsweredOkStaysConnectedAndSetsUpAgain) {
  AppHarness h;
  DescribeMarch14(h);
  h.SetRecordDate(2024, 3, 14);
  h.Connect();
  h.vault->SetResult(VaultCall::DisconnectMedia, S_FALSE);

  EXPECT_TRUE(h.controller.ToggleConnection(0));
  const Calls calls = h.Controls();
  ASSERT_GE(calls.size(), 8u);
  EXPECT_EQ(calls[5], "vault.DisconnectMedia()");
  EXPECT_EQ(calls[6], "vault.GetDefaultChannel()");
  EXPECT_EQ(calls.back(), "tiledeck.Play");
  EXPECT_TRUE(h.controller.Connected());
}

// A day still selected in the shown month shows a frame of that day through the channel
// selection's reload, before the viewer is connected.
TEST(Connect, ReconnectShowsTheSelectedDayBeforeConnectingTheViewer) {
  AppHarness h;
  DescribeMarch14(h);
  h.SetRecordDate(2024, 3, 14);
  h.Connect();
  h.controller.ToggleConnection(0);
  h.log.Clear();

  ASSERT_TRUE(h.controller.ToggleConnection(0));
  const Calls calls = h.Controls();
  const Calls expectedStart = {"view.SendCommand(248)",
                               "vault.ConnectMedia(0)",
                               "vault.GetDefaultChannel()",
                               "vault.GetRecordDate()",
                               "tiledeck.put_ChannelSelect(0)",
                               "tiledeck.get_VisibleChannelGroup",
                               "hourline.put_VisibleChannelGroup(0xFF)",
                               "daygrid.get_CurrentDay -> 14",
                               "vault.GetTimeState(14)",
                               "hourline.put_TimeState(ts14)",
                               "hourline.GetTimeBarPosition -> 9:00:00",
                               "hourline.put_PlaybackMode(5)",
                               "daygrid.EnableControl(1)",
                               "hourline.EnableControl(1)",
                               "vault.GetFileData(9, 0, -1)",
                               "tiledeck.put_FileData()",
                               "tiledeck.put_PlaybackMode(5)",
                               "hourline.SetTimeBarPosition(9:00:-1)"};
  ASSERT_GE(calls.size(), expectedStart.size());
  EXPECT_EQ(Calls(calls.begin(), calls.begin() + expectedStart.size()), expectedStart);
  EXPECT_EQ(calls.back(), "tiledeck.Play");
}

TEST(Connect, NoFileManagerStaysDisconnected) {
  AppHarness h;
  h.controller.Client().SetServer(nullptr);
  EXPECT_EQ(h.controller.QueryDvrType(0), 0);
  EXPECT_FALSE(h.controller.ToggleConnection(0));
  EXPECT_FALSE(h.controller.Connected());
}

// The connect reads the medium on a worker thread; the GUI thread meanwhile runs its timers
// and drops the user's input.
TEST(Connect, ConnectsOffTheGuiThreadKeepingTimersAndDroppingInput) {
  AppHarness h;
  DescribeMarch14(h);
  h.SetRecordDate(2024, 3, 14);

  QPushButton button;
  button.resize(80, 30);
  button.show();
  int clicks = 0;
  QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
  std::atomic<bool> timerRan{false};
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (timerRan) return;
    QTest::mouseClick(&button, Qt::LeftButton);
    timerRan = true;
  });
  timer.start(10);

  std::thread::id connectThread;
  h.vault->SetCallHook([&](const korvelle::testing::LoggedCall& call) {
    h.log.Add("vault." + call.ToString());
    if (call.Method != VaultCall::ConnectMedia) return;
    connectThread = call.Thread;
    // The worker waits for the GUI thread's timer; a blocked GUI thread would never run it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!timerRan && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });

  EXPECT_TRUE(h.controller.ToggleConnection(0));
  EXPECT_TRUE(timerRan);
  EXPECT_NE(connectThread, std::this_thread::get_id());
  EXPECT_EQ(clicks, 0);
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);  // input works again after the connect
  // The calls still reach the file manager in order.
  const Calls vaultCalls = h.log.Only({"vault."});
  ASSERT_GE(vaultCalls.size(), 3u);
  EXPECT_EQ(vaultCalls[0], "vault.ConnectMedia(0)");
  EXPECT_EQ(vaultCalls[1], "vault.GetDefaultChannel()");
}

// A control that could not be made: nothing connects and nothing else breaks.
TEST(Connect, MissingControlNeverConnects) {
  CallLog log;
  auto vault = korvelle::testing::FakeVaultkeeper::Create();
  auto tiledeck = ComPtr<FakeTiledeck>::Adopt(new FakeTiledeck(log, [](const std::string& s) { return s; }));
  CPlaybackController controller;
  controller.InitControls(nullptr, {nullptr, nullptr, ComPtr<ITiledeck>(tiledeck.Get())},
                          ComPtr<IVaultkeeper>(vault.Get()));
  EXPECT_FALSE(controller.ToggleConnection(0));
  EXPECT_EQ(vault->CallCount(VaultCall::ConnectMedia), 0);
  controller.OnDaySelect(14);
  controller.OnMonthSelect(2024, 3);
  controller.SetFirstChannel(2);
  controller.ContinueAtBoundary(2);
  controller.StopPlayback();
  EXPECT_EQ(controller.Print(), 1);
  EXPECT_EQ(controller.GetStartPosition(kPlay), kNoPosition);
  EXPECT_EQ(controller.PlayState(), kStopped);
}

TEST(Connect, DisconnectAtExitDisconnectsOnlyWhenConnected) {
  AppHarness h;
  DescribeMarch14(h);
  h.controller.DisconnectAtExit();
  EXPECT_TRUE(h.log.All().empty());
  h.Connect();
  h.controller.DisconnectAtExit();
  EXPECT_FALSE(h.controller.Connected());
  EXPECT_EQ(h.vault->CallCount(VaultCall::DisconnectMedia), 1);
}

}  // namespace
}  // namespace korvelle::app::testing
