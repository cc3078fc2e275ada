// A dataset kept in ClickHouse draws the same pixels as the same points held here: home,
// zoomed views of many and of few points, a view between two points, of one point, one
// beyond the data, y that is not a number, at 96 and at 300 dpi.
#include <gtest/gtest.h>

#include <QImage>

#include "ClickHouseServer.h"
#include "TempDir.h"
#include "io/ClickHouseRemote.h"
#include "io/ClickHouseSummaryTable.h"
#include "platform/PlotImage.h"
#include "plot/PlotState.h"

using namespace torven;

namespace {

// The table's points in x order, held here in here.
void HoldHere(const ClickHouseClient& admin, RealDataset& here) {
  const ClickHouseReply all = admin.Query("SELECT t, v FROM default.wave ORDER BY t FORMAT RowBinary");
  ASSERT_TRUE(all.ok) << all.error;
  RealDataset held(static_cast<int>(all.body.size() / 8), "WAVE", "");
  std::memcpy(held.GetPoints(), all.body.data(), all.body.size());
  held.ComputeExtrema();
  ASSERT_TRUE(here.SwapContents(held));
}

}  // namespace

TEST(RemotePlot, TheServersViewDrawsTheSamePixelsAsThePointsHeldHere) {
  // A million points, unsorted in the table, many to a pixel column with noise in each, and
  // now and then a y that is not a number (the line breaks there).
  ClickHouseServer server({"CREATE TABLE default.wave (t Float32, v Float32) ENGINE = MergeTree ORDER BY t",
                           "INSERT INTO default.wave SELECT toFloat32(((number * 7919) % 1000000) / 1000), "
                           "toFloat32(if(number % 20011 = 5, nan, sin(((number * 7919) % 1000000) / 5000) + "
                           "(number % 13) / 50)) FROM numbers(1000000)"});
  ASSERT_TRUE(server.Ready()) << server.Problem();
  const ClickHouseClient admin = server.Client(60);
  RealDataset here(0, "WAVE", "");
  ASSERT_NO_FATAL_FAILURE(HoldHere(admin, here));
  const int n = here.GetPointCount();
  ASSERT_EQ(n, 1000000);

  const std::string url = "clickhouse://127.0.0.1:" + std::to_string(server.HttpPort()) + "/default.wave?x=t&y=v";
  std::string error;
  const auto source = ParseClickHouseUrl(url, error);
  ASSERT_TRUE(source) << error;
  auto remote = std::make_shared<ClickHouseRemote>(*source, url);
  RealDataset there(0, "WAVE", "");
  long long rows = 0;
  ASSERT_TRUE(remote->Extrema(there.GetExtrema(), rows, error)) << error;
  EXPECT_EQ(rows, n - 50);  // those with a finite y
  there.SetRemote(remote);

  PlotState local, kept;
  local.AddPlot(&here);
  kept.AddPlot(&there);
  local.FitHome();
  kept.FitHome();
  const std::array<float, 4> views[] = {
      {100, 200, -1.5f, 1.5f},               // many points a column
      {123.4567f, 123.9876f, -1.5f, 1.5f},   // fewer points than columns: the points
      {0.0101f, 0.0109f, -1, 1},             // between two points
      {2000, 3000, -1, 1},                   // beyond the data
      {-50, 10, -3, 3},                      // the data starts inside
      {0.0095f, 0.0105f, -1, 1},             // one point
  };
  TempDir dir;
  const auto compare = [&](const char* what) {
    for (const ImageSize& size : {ImageSize{1000, 800, 96}, ImageSize{1890, 1181, 300}}) {
      ASSERT_EQ(RenderPlotToFile(local, dir / "here.png", size).message, "");
      ASSERT_EQ(RenderPlotToFile(kept, dir / "there.png", size).message, "");
      const QImage a = QImage(QString::fromStdString(dir / "here.png")).convertToFormat(QImage::Format_RGB32);
      const QImage b = QImage(QString::fromStdString(dir / "there.png")).convertToFormat(QImage::Format_RGB32);
      ASSERT_FALSE(a.isNull());
      EXPECT_TRUE(a == b) << what << " at " << size.dpi << " dpi";
    }
  };
  compare("home");
  EXPECT_EQ(remote->LastError(), "");
  for (const auto& window : views) {
    local.PushView(VIEW_CARTESIAN, window);
    kept.PushView(VIEW_CARTESIAN, window);
    compare(("x from " + std::to_string(window[0])).c_str());
  }
  // A log y axis: a y of 0 or less breaks the line as a NaN does.
  local.SetLogAxes(false, true);
  kept.SetLogAxes(false, true);
  local.PushView(VIEW_CARTESIAN, {100, 300, 0.01f, 2});
  kept.PushView(VIEW_CARTESIAN, {100, 300, 0.01f, 2});
  compare("log y");
}

// With a summary table, a wide view is drawn from its buckets' points: the same picture but
// where a bucket spans two pixel columns (the line from one column to the next starts at the
// bucket's point, a pixel or two off); views of fewer buckets come from the table itself.
TEST(RemotePlot, ASummaryTableDrawsWideViewsAsTheTableDoes) {
  ClickHouseServer server({"CREATE TABLE default.wave (t Float32, v Float32) ENGINE = MergeTree ORDER BY t",
                           "INSERT INTO default.wave SELECT toFloat32(number / 1000), "
                           "toFloat32(sin(number / 5000) + (number % 13) / 50 + (number % 100003 = 0)) "
                           "FROM numbers(1000000)"});
  ASSERT_TRUE(server.Ready()) << server.Problem();
  const ClickHouseClient admin = server.Client(60);
  RealDataset here(0, "WAVE", "");
  ASSERT_NO_FATAL_FAILURE(HoldHere(admin, here));

  const std::string url = "clickhouse://127.0.0.1:" + std::to_string(server.HttpPort()) + "/default.wave?x=t&y=v";
  std::string error;
  const auto source = ParseClickHouseUrl(url, error);
  ASSERT_TRUE(source) << error;
  EXPECT_FALSE(FindSummaryTable(admin, *source, error));
  // 65536 buckets of about 15 points.
  ASSERT_TRUE(MakeSummaryTable(admin, *source, 0, 999.999, 1000000, error, nullptr, 65536)) << error;
  const auto summary = FindSummaryTable(admin, *source, error);
  ASSERT_TRUE(summary) << error;
  EXPECT_EQ(summary->madeFrom, 1000000u);
  EXPECT_EQ(summary->name, SummaryTableName(*source));
  auto remote = std::make_shared<ClickHouseRemote>(*source, url);
  remote->UseSummary(*summary);
  RealDataset there(0, "WAVE", "");
  long long rows = 0;
  ASSERT_TRUE(remote->Extrema(there.GetExtrema(), rows, error)) << error;
  EXPECT_EQ(rows, 1000000);
  EXPECT_EQ(std::vector<float>(there.GetExtrema(), there.GetExtrema() + 4),
            std::vector<float>(here.GetExtrema(), here.GetExtrema() + 4));
  there.SetRemote(remote);

  PlotState local, kept;
  local.AddPlot(&here);
  kept.AddPlot(&there);
  local.FitHome();
  kept.FitHome();
  TempDir dir;
  // How far apart the two pictures' lines are: per pixel column, the most the topmost or the
  // bottommost pixel of the line differs (1000 when one picture has a column the other has not).
  const auto apart = [&] {
    EXPECT_EQ(RenderPlotToFile(local, dir / "here.png", {1000, 800, 96}).message, "");
    EXPECT_EQ(RenderPlotToFile(kept, dir / "there.png", {1000, 800, 96}).message, "");
    const QImage a = QImage(QString::fromStdString(dir / "here.png")).convertToFormat(QImage::Format_RGB32);
    const QImage b = QImage(QString::fromStdString(dir / "there.png")).convertToFormat(QImage::Format_RGB32);
    const auto line = [](const QImage& image, int x, int y) { return image.pixel(x, y) == qRgb(0, 0, 255); };
    int most = 0;
    for (int x = 0; x < a.width(); ++x) {
      int extent[2][2] = {{-1, -1}, {-1, -1}};
      for (int y = 0; y < a.height(); ++y)
        for (int k = 0; k < 2; ++k)
          if (line(k ? b : a, x, y)) {
            if (extent[k][0] < 0) extent[k][0] = y;
            extent[k][1] = y;
          }
      if ((extent[0][0] < 0) != (extent[1][0] < 0)) return 1000;
      most = std::max({most, std::abs(extent[0][0] - extent[1][0]), std::abs(extent[0][1] - extent[1][1])});
    }
    return most;
  };
  EXPECT_LE(apart(), 2);  // the spikes included
  EXPECT_EQ(remote->LastError(), "");
  for (const std::array<float, 4> window : {std::array<float, 4>{100, 150, -1.5f, 2.5f},     // about 3300 buckets
                                            std::array<float, 4>{10, 10.5f, -1.5f, 2.5f}}) {  // within a few
    local.PushView(VIEW_CARTESIAN, window);
    kept.PushView(VIEW_CARTESIAN, window);
    EXPECT_EQ(apart(), 0) << "x from " << window[0];
  }
}
