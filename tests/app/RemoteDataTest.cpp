// A ClickHouse table as a dataset kept there and its rows in view fetched, through the window,
// against a private server: what comes, what is left out, and every refusal said with
// nothing changed.
#include "app/RemoteData.h"

#include <gtest/gtest.h>

#include "ClickHouseServer.h"
#include "ScriptedServices.h"
#include "app/CommandTable.h"
#include "app/OpenDatabaseDialog.h"
#include "app/PlotWindow.h"
#include "io/ClickHouseRemote.h"
#include "plot/PlotState.h"

using namespace torven;

TEST(RemoteData, ATablesPointsBecomeADatasetAndRefusalsChangeNothing) {
  // Out of x order, with a NaN and an infinity that are left out.
  ClickHouseServer server({"CREATE TABLE default.log (t Float64, v Float32, run UInt8) ENGINE = MergeTree ORDER BY run",
                           "INSERT INTO default.log VALUES (3, 9, 1), (1, 1, 1), (2, 4, 1), (2.5, nan, 1), "
                           "(4, inf, 1), (0, 100, 2)"});
  ASSERT_TRUE(server.Ready()) << server.Problem();
  const std::string base = "clickhouse://127.0.0.1:" + std::to_string(server.HttpPort()) + "/default.log";
  ScriptedServices services;
  PlotWindow w(services, {});

  const std::string url = base + "?x=t&y=v&where=run+%3D+1";
  w.OpenFile(url);
  ASSERT_TRUE(services.boxes.empty()) << services.boxes.back();
  ASSERT_EQ(w.GetWorkspace().GetCount(), 1);
  // Kept there: no points here, the table's extrema.
  const Dataset& d = *w.GetWorkspace().GetAt(0);
  EXPECT_EQ(d.GetName(), "LOG: V");
  EXPECT_EQ(d.GetPointCount(), 0);
  ASSERT_NE(d.Remote(), nullptr);
  EXPECT_EQ(std::vector<float>(d.GetExtrema(), d.GetExtrema() + 4), (std::vector<float>{1, 3, 1, 9}));
  EXPECT_EQ(services.panes[0], "3 points in " + url);
  EXPECT_EQ(w.Plot().Titles().x, "t");
  EXPECT_NE(w.RecipeText().find("\" " + url + "\" COUNT OPEN"), std::string::npos) << w.RecipeText();

  // Fetch Visible: the rows in the view's x range, in x order, as a dataset here.
  w.Plot().PushView(VIEW_CARTESIAN, {1.5f, 3.5f, 0, 10});
  w.OnCommand(ID_DATA_FETCH_VISIBLE);
  ASSERT_TRUE(services.boxes.empty()) << services.boxes.back();
  ASSERT_EQ(w.GetWorkspace().GetCount(), 2);
  const Dataset& fetched = *w.GetWorkspace().GetAt(1);
  EXPECT_EQ(fetched.GetName(), "LOG: V (fetched)");
  EXPECT_EQ(std::vector<float>(fetched.GetPoints(), fetched.GetPoints() + 4), (std::vector<float>{2, 4, 3, 9}));
  EXPECT_EQ(services.panes[0], "2 points fetched from " + url);
  EXPECT_TRUE(fetched.IsUnsaved());
  // A dataset here has nothing to fetch.
  w.OnCommand(ID_DATA_FETCH_VISIBLE);
  EXPECT_EQ(services.boxes.back(),
            "Fetch Visible fetches the points of a dataset kept in a database; the active one is here already.");
  services.boxes.clear();

  // File > Open Database asks for the address; a script's OPEN takes one too.
  services.answers = {base + "?x=t&y=v&where=run+%3D+2"};
  w.OnCommand(ID_FILE_OPEN_DATABASE);
  ASSERT_EQ(w.GetWorkspace().GetCount(), 3);
  EXPECT_EQ(w.GetWorkspace().GetAt(2)->GetExtrema()[2], 100.0f);
  w.RunForthText("\" " + url + "\" COUNT OPEN");
  ASSERT_EQ(w.GetWorkspace().GetCount(), 4);

  const int nobody = ClickHouseServer::FreePort();
  const std::string elsewhere = "clickhouse://127.0.0.1:" + std::to_string(nobody) + "/default.log?x=t&y=v";
  const std::pair<std::string, std::string> refused[] = {
      {base + "?x=t", "Cannot open " + base + "?x=t: name the x and y columns (?x=COLUMN&y=COLUMN)"},
      {base + "?x=t&y=v&where=run+%3D+9", "Nothing read from " + base + "?x=t&y=v&where=run+%3D+9: no row has a finite t and v"},
      {elsewhere, "Cannot open " + elsewhere + ": ClickHouse at 127.0.0.1:" + std::to_string(nobody) +
                      " cannot be reached: Couldn't connect to server"},
      {"clickhouse://127.0.0.1/a.b;c?x=t&y=v", "Cannot open clickhouse://127.0.0.1/a.b;c?x=t&y=v: \"a.b;c\" is no DATABASE.TABLE of letters, digits and _"},
  };
  for (const auto& [address, message] : refused) {
    services.boxes.clear();
    w.OpenFile(address);
    ASSERT_EQ(services.boxes.size(), 1u) << address;
    EXPECT_EQ(services.boxes[0], message);
    EXPECT_EQ(w.GetWorkspace().GetCount(), 4);
  }
  // A column that is not there: the server's own words.
  services.boxes.clear();
  w.OpenFile(base + "?x=t&y=volts");
  ASSERT_EQ(services.boxes.size(), 1u);
  EXPECT_EQ(services.boxes[0].rfind("Cannot open " + base + "?x=t&y=volts: ClickHouse at 127.0.0.1:" +
                                        std::to_string(server.HttpPort()) + " refused the query: Code: 47",
                                    0),
            0u)
      << services.boxes[0];
  EXPECT_EQ(w.GetWorkspace().GetCount(), 4);
}

// A table of many rows offers a summary table once; the next open uses it without asking, and
// asks again when the table has grown since.
TEST(RemoteData, ALargeTableOffersASummaryTableOnceAndItIsUsedAfterwards) {
  ClickHouseServer server({"CREATE TABLE default.big (t Float64, v Float32) ENGINE = MergeTree ORDER BY t",
                           "INSERT INTO default.big SELECT number, number % 1000 FROM numbers(10000001)"});
  ASSERT_TRUE(server.Ready()) << server.Problem();
  const std::string url = "clickhouse://127.0.0.1:" + std::to_string(server.HttpPort()) + "/default.big?x=t&y=v";
  std::string error;
  const ClickHouseSource source = *ParseClickHouseUrl(url, error);
  const std::string name = "default." + SummaryTableName(source);
  ScriptedServices services;
  PlotWindow w(services, {});
  std::vector<std::string> questions;
  const auto answer = [&](int button) {
    return [&questions, button](FakeControls& c) {
      questions.push_back(c.GetText(kVerifyQuestion));
      return button;
    };
  };
  const auto kept = [&](int i) { return static_cast<ClickHouseRemote*>(w.GetWorkspace().GetAt(i)->Remote()); };

  // Declined: the table itself is drawn, nothing is made.
  services.actions = {answer(kVerifyNo)};
  w.OpenFile(url);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], url + " holds 10000001 rows. Make a summary table " + name +
                              " in the server so that wide views draw fast (one pass over the table, about 59 MB at most)?");
  EXPECT_FALSE(kept(0)->Summary());
  EXPECT_FALSE(FindSummaryTable(server.Client(5), source, error));

  services.actions = {answer(kDialogOk)};
  w.OpenFile(url);
  ASSERT_EQ(questions.size(), 2u);
  ASSERT_TRUE(services.boxes.empty()) << services.boxes.back();
  ASSERT_TRUE(kept(1)->Summary());
  EXPECT_EQ(kept(1)->Summary()->madeFrom, 10000001u);
  const std::vector<float> extrema{0, 10000000, 0, 999};
  EXPECT_EQ(std::vector<float>(w.GetWorkspace().GetAt(1)->GetExtrema(), w.GetWorkspace().GetAt(1)->GetExtrema() + 4), extrema);

  // Found again: no question, the extrema its own.
  w.OpenFile(url);
  EXPECT_EQ(questions.size(), 2u);
  ASSERT_TRUE(kept(2)->Summary());
  EXPECT_EQ(std::vector<float>(w.GetWorkspace().GetAt(2)->GetExtrema(), w.GetWorkspace().GetAt(2)->GetExtrema() + 4), extrema);

  // The table grew: made again when the user agrees.
  ASSERT_TRUE(server.Client(5).Execute("INSERT INTO default.big VALUES (20000000, 5)").ok);
  services.actions = {answer(kDialogOk)};
  w.OpenFile(url);
  ASSERT_EQ(questions.size(), 3u);
  EXPECT_EQ(questions[2], "The summary table " + name + " of " + url +
                              " was made from 10000001 rows; the table holds 10000002 now. Make it again (one pass over "
                              "the table, in the server)?");
  ASSERT_TRUE(kept(3)->Summary());
  EXPECT_EQ(kept(3)->Summary()->madeFrom, 10000002u);
  EXPECT_EQ(w.GetWorkspace().GetAt(3)->GetExtrema()[1], 20000000.0f);
}

// A DateTime or Date column, or numbers chosen as seconds (time=1), is a time: x is seconds
// after the least time, kept beside the dataset, and the points fetched are the same.
TEST(RemoteData, TimeColumnsAreTimes) {
  ClickHouseServer server({"CREATE TABLE default.log (t DateTime, d Date, e Float64, v Float32) ENGINE = MergeTree ORDER BY t",
                           "INSERT INTO default.log SELECT toDateTime(1797516185 + number * 3600), "
                           "toDate(20804 + intDiv(number, 24)), 1797516185.25 + number * 3600, number FROM numbers(100)"});
  ASSERT_TRUE(server.Ready()) << server.Problem();
  const std::string base = "clickhouse://127.0.0.1:" + std::to_string(server.HttpPort()) + "/default.log";
  const struct {
    std::string query;
    double origin;
    float last, fetched;  // the last x, and x of the second point fetched
  } cases[] = {
      {"?x=t&y=v", 1797516185, 99 * 3600, 3600},
      {"?x=e&y=v&time=1", 1797516185.25, 99 * 3600, 3600},
      {"?x=d&y=v", 20804 * 86400.0, 4 * 86400, 0},  // 24 rows a day
  };
  for (const auto& c : cases) {
    ScriptedServices services;
    PlotWindow w(services, {});
    w.OpenFile(base + c.query);
    ASSERT_TRUE(services.boxes.empty()) << services.boxes.back();
    const Dataset& d = *w.GetWorkspace().GetAt(0);
    ASSERT_TRUE(d.XTime()) << c.query;
    EXPECT_EQ(d.XTime()->origin, c.origin) << c.query;
    EXPECT_EQ(d.GetExtrema()[0], 0.0f);
    EXPECT_EQ(d.GetExtrema()[1], c.last);
    w.OnCommand(ID_DATA_FETCH_VISIBLE);
    ASSERT_EQ(w.GetWorkspace().GetCount(), 2) << c.query;
    const Dataset& fetched = *w.GetWorkspace().GetAt(1);
    EXPECT_EQ(fetched.GetPointCount(), 100);
    EXPECT_EQ(fetched.XTime(), d.XTime());
    EXPECT_EQ(fetched.GetPoints()[2], c.fetched) << c.query;
  }
  // Numbers stay numbers.
  ScriptedServices services;
  PlotWindow w(services, {});
  w.OpenFile(base + "?x=e&y=v");
  ASSERT_EQ(w.GetWorkspace().GetCount(), 1);
  EXPECT_FALSE(w.GetWorkspace().GetAt(0)->XTime());
}

// The Open Database dialog lists the server's columns of numbers and times, makes the
// address from x and y chosen and the WHERE typed, and takes an address typed as it stands.
TEST(RemoteData, TheOpenDatabaseDialogListsTablesAndMakesTheAddress) {
  ClickHouseServer server({"CREATE TABLE default.log (t DateTime, note String, v Float32) ENGINE = MergeTree ORDER BY t",
                           "CREATE TABLE default.runs (n UInt32, e Float64) ENGINE = MergeTree ORDER BY n"});
  ASSERT_TRUE(server.Ready()) << server.Problem();
  const std::string at = "clickhouse://127.0.0.1:" + std::to_string(server.HttpPort());
  OpenDatabaseDialog dialog(at);
  FakeControls c;
  dialog.OnInitDialog(c);
  EXPECT_EQ(c.GetText(kDbServer), at);
  EXPECT_TRUE(c.IsChecked(kDbPickX));
  EXPECT_EQ(dialog.OnButton(kDbList, c), DialogLogic::KEEP_OPEN);
  EXPECT_EQ(c.GetText(kDbSummary), "4 columns of numbers, dates and times in 2 tables: choose x, then y.");
  EXPECT_EQ(c.GetText(kDbTable),
            "Table\tColumn\tType\ndefault.log\tt\tDateTime\ndefault.log\tv\tFloat32\ndefault.runs\tn\tUInt32\n"
            "default.runs\te\tFloat64");
  c.m_selection[kDbTable] = 0;  // x: the DateTime, a time
  dialog.OnButton(kDbTable, c);
  EXPECT_TRUE(c.IsChecked(kDbPickY));
  EXPECT_TRUE(c.IsChecked(kDbTime));
  c.m_selection[kDbTable] = 1;
  dialog.OnButton(kDbTable, c);
  EXPECT_EQ(c.GetText(kDbUrl), at + "/default.log?x=t&y=v");
  c.Type(kDbWhere, "v > 0.5 AND note = 'a&b'");
  ASSERT_EQ(dialog.OnOK(c), kDialogOk);
  EXPECT_EQ(dialog.Address(), at + "/default.log?x=t&y=v&where=v%20%3E%200.5%20AND%20note%20%3D%20%27a%26b%27");
  std::string error;
  EXPECT_EQ(ParseClickHouseUrl(dialog.Address(), error)->where, "v > 0.5 AND note = 'a&b'");
  // A y of another table starts over; numbers chosen as time say so.
  c.m_selection[kDbTable] = 3;
  dialog.OnButton(kDbTable, c);
  EXPECT_EQ(c.GetText(kDbUrl), "");
  c.SetCheck(kDbPickX, true);
  c.SetCheck(kDbPickY, false);
  c.m_selection[kDbTable] = 2;
  dialog.OnButton(kDbTable, c);
  c.m_selection[kDbTable] = 3;
  dialog.OnButton(kDbTable, c);
  c.SetCheck(kDbTime, true);
  c.Type(kDbWhere, "");
  ASSERT_EQ(dialog.OnOK(c), kDialogOk);
  EXPECT_EQ(dialog.Address(), at + "/default.runs?x=n&y=e&time=1");
  // Typed: as it stands.
  c.Type(kDbUrl, " " + at + "/default.runs?x=e&y=n ");
  ASSERT_EQ(dialog.OnOK(c), kDialogOk);
  EXPECT_EQ(dialog.Address(), at + "/default.runs?x=e&y=n");

  const std::string nobody = "clickhouse://127.0.0.1:" + std::to_string(ClickHouseServer::FreePort());
  OpenDatabaseDialog unreachable(nobody);
  FakeControls u;
  unreachable.OnInitDialog(u);
  unreachable.OnButton(kDbList, u);
  EXPECT_EQ(u.GetText(kDbSummary).rfind("Cannot list " + nobody + ": ClickHouse at 127.0.0.1:", 0), 0u)
      << u.GetText(kDbSummary);
  EXPECT_EQ(unreachable.OnOK(u), DialogLogic::KEEP_OPEN);  // nothing chosen, nothing typed
}
