// View > Follow: the window kept on the newest data of a text file that grows and of a
// ClickHouse table that gains rows; a zoom or pan ends it, a file cut short is read again.
#include "app/Follow.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "ClickHouseServer.h"
#include "ScriptedServices.h"
#include "TempDir.h"
#include "app/CommandTable.h"
#include "app/PlotWindow.h"
#include "plot/PlotState.h"

using namespace torven;

TEST(Follow, TheAnswerSaysTheSpanAndTheInterval) {
  const auto span = [](std::string_view text) { return FollowCommand::Parse(text); };
  EXPECT_EQ(span("60").params->span, 60);
  EXPECT_FALSE(span("60").params->points);
  EXPECT_TRUE(span("1000 p every 0.5").params->points);
  EXPECT_EQ(span("1000 points every 0.5").params->interval, 0.5);
  EXPECT_FALSE(span("").params);
  EXPECT_EQ(span("").error, "");
  for (const char* wrong : {"-5", "x", "60 every", "60 every 0", "60 p every 1 more", "1 p"})
    EXPECT_FALSE(span(wrong).params) << wrong;
}

TEST(Follow, AGrowingFileIsFollowedUntilTheViewIsMoved) {
  TempDir dir;
  const std::string path = dir / "live.dat";
  std::ofstream(path) << "1 10\n2 20\n3 30\n";
  ScriptedServices services;
  PlotWindow w(services, {});
  w.OpenFile(path);
  ASSERT_EQ(w.GetWorkspace().GetCount(), 1);

  services.answers = {"2 p every 0.05"};
  w.OnCommand(ID_VIEW_FOLLOW);
  EXPECT_EQ(services.followTimer, 0.05);
  auto window = w.Plot().CurrentWindow();
  EXPECT_EQ(window[0], 2);
  EXPECT_EQ(window[1], 3);
  EXPECT_EQ(window[2], 20);
  EXPECT_EQ(window[3], 30);

  std::ofstream(path, std::ios::app) << "4 40\n5 55\n6 6";  // the last line not ended yet
  w.OnFollowTimer();
  const Dataset& d = *w.GetWorkspace().GetAt(0);
  EXPECT_EQ(d.GetPointCount(), 5);
  window = w.Plot().CurrentWindow();
  EXPECT_EQ(window[0], 4);
  EXPECT_EQ(window[1], 5);
  EXPECT_EQ(window[3], 55);

  // Cut short and written again: read again, said.
  std::ofstream(path, std::ios::trunc) << "10 1\n11 2\n";
  w.OnFollowTimer();
  EXPECT_EQ(d.GetPointCount(), 2);
  EXPECT_EQ(services.panes[0], path + " was cut short or replaced: read again from its start.");
  EXPECT_EQ(w.Plot().CurrentWindow()[0], 10);

  // A pan: following ends at the next look.
  w.Plot().SetCurrentWindow({0, 1, 0, 1});
  w.OnFollowTimer();
  EXPECT_EQ(services.followTimer, 0);
  EXPECT_EQ(services.panes[0], "Following stopped: the view was moved. Plot > View > Follow follows again.");
  std::ofstream(path, std::ios::app) << "12 3\n";
  w.OnFollowTimer();
  EXPECT_EQ(d.GetPointCount(), 2);  // not read: nothing is followed
  EXPECT_EQ(w.Plot().CurrentWindow()[0], 0);
}

TEST(Follow, ATableThatGainsRowsIsFollowed) {
  ClickHouseServer server({"CREATE TABLE default.feed (t Float64, v Float32) ENGINE = MergeTree ORDER BY t",
                           "INSERT INTO default.feed SELECT number, number % 10 FROM numbers(100)"});
  ASSERT_TRUE(server.Ready()) << server.Problem();
  ScriptedServices services;
  PlotWindow w(services, {});
  w.OpenFile("clickhouse://127.0.0.1:" + std::to_string(server.HttpPort()) + "/default.feed?x=t&y=v");
  ASSERT_TRUE(services.boxes.empty()) << services.boxes.back();
  services.answers = {"10"};
  w.OnCommand(ID_VIEW_FOLLOW);
  EXPECT_EQ(services.followTimer, 1);
  EXPECT_EQ(w.Plot().CurrentWindow()[0], 89);
  EXPECT_EQ(w.Plot().CurrentWindow()[1], 99);
  ASSERT_TRUE(server.Client(5).Execute("INSERT INTO default.feed VALUES (150, 42)").ok);
  w.OnFollowTimer();
  EXPECT_EQ(w.Plot().CurrentWindow()[0], 140);
  EXPECT_EQ(w.Plot().CurrentWindow()[1], 150);
  EXPECT_EQ(w.GetWorkspace().GetAt(0)->GetExtrema()[3], 42);
  // The last points: the 5th from the last.
  services.answers = {"5 p"};
  w.OnCommand(ID_VIEW_FOLLOW);
  EXPECT_EQ(w.Plot().CurrentWindow()[0], 96);
}

// A followed name turned into a link to a device: following stops with the reason at once,
// each look having read beside the window.
TEST(Follow, AFileReplacedByADeviceStopsFollowingAndLooksRunBesideTheWindow) {
  TempDir dir;
  const std::string path = dir / "live.dat";
  std::ofstream(path) << "1 10\n2 20\n";
  ScriptedServices services;
  PlotWindow w(services, {});
  w.OpenFile(path);
  services.answers = {"5 every 0.05"};
  w.OnCommand(ID_VIEW_FOLLOW);
  const int runs = services.stoppableRuns;
  w.OnFollowTimer();
  EXPECT_EQ(services.stoppableRuns, runs + 1);
  ASSERT_EQ(std::remove(path.c_str()), 0);
  ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0);
  w.OnFollowTimer();
  EXPECT_EQ(services.followTimer, 0);
  EXPECT_EQ(services.panes[0], "Following stopped: " + path +
                                   " cannot be read: it is no regular file now (a device or a pipe is not followed)");
}
