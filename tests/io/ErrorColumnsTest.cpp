// Error columns: their letters in a column answer, reading them into error bars, and writing
// them back as columns that read the same.
#include "io/ErrorColumns.h"

#include <gtest/gtest.h>

#include "TempDir.h"
#include "data/Workspace.h"
#include "io/DataExport.h"

using namespace torven;

TEST(ErrorColumns, LettersMarkTheErrorColumnsOfOneYColumn) {
  using R = ErrorRole;
  struct Case {
    const char* typed;
    std::vector<int> columns;
    std::vector<R> roles;
    bool refused;
  };
  const Case cases[] = {
      {"1 2 3", {0, 1, 2}, {R::None, R::None, R::None}, false},
      {"1 2 3e", {0, 1, 2}, {R::None, R::None, R::Y}, false},
      {"1,2, 3X 4E", {0, 1, 2, 3}, {R::None, R::None, R::X, R::Y}, false},
      {"1 2 3l 4h", {0, 1, 2, 3}, {R::None, R::None, R::YLow, R::YHigh}, false},
      {"0 2 4x", {-1, 1, 3}, {R::None, R::None, R::X}, false},
      // Several y columns: each error column belongs to the y column before it.
      {"1 2 3 4e", {0, 1, 2, 3}, {R::None, R::None, R::None, R::Y}, false},
      {"1 2 4e 3", {0, 1, 3, 2}, {R::None, R::None, R::Y, R::None}, false},
      {"1 2 3e 4 5e", {0, 1, 2, 3, 4}, {R::None, R::None, R::Y, R::None, R::Y}, false},
      {"1e 2 3", {0, 1, 2}, {R::Y, R::None, R::None}, true},                 // x cannot be one
      {"1 2 3l", {0, 1, 2}, {R::None, R::None, R::YLow}, true},              // below without above
      {"1 2 3e 4l 5h", {0, 1, 2, 3, 4}, {R::None, R::None, R::Y, R::YLow, R::YHigh}, true},
      {"1 2e", {0, 1}, {R::None, R::Y}, true},  // no y left
      {"1 2e 3", {0, 1, 2}, {R::None, R::Y, R::None}, true},  // an error column before any y
      {"1 2 3l 4 5h", {0, 1, 2, 3, 4}, {R::None, R::None, R::YLow, R::None, R::YHigh}, true},
  };
  for (const Case& c : cases) {
    const ColumnAnswer answer = ColumnsWithRoles(c.typed);
    EXPECT_EQ(answer.columns, c.columns) << c.typed;
    EXPECT_EQ(answer.roles, c.roles) << c.typed;
    EXPECT_EQ(!ErrorRolesProblem(answer).empty(), c.refused) << c.typed;
  }
  EXPECT_EQ(ErrorRolesProblem(ColumnsWithRoles("1 2 3e 4e")),
"Error columns follow the y column they belong to: x y dy (1 2 3e), x y dx dy (1 2 3x 4e), x y "
            "dylow dyhigh (1 2 3l 4h), or several y columns each with its own (1 2 4e 3)");
}

// "1 2 4e 3": y from column 2 with its σ from column 4, and y from column 3 without bars;
// each keeps its column's name.
TEST(ErrorColumns, EachErrorColumnBelongsToTheYColumnBeforeIt) {
  TempDir dir;
  std::string path = dir.Write("e.csv", "t,U,I,dU\n0,1,10,0.1\n1,2,20,0.2\n");
  Workspace workspace;
  const ColumnAnswer answer = ColumnsWithRoles("1 2 4e 3");
  ImportResult r = ImportDataFile(workspace, path, [&](int) { return answer.columns; });
  ASSERT_TRUE(r.Ok());
  AttachErrorColumns(workspace, r, answer);
  ASSERT_EQ(r.made.size(), 2u);
  EXPECT_EQ(workspace.GetCount(), 2);
  EXPECT_EQ(r.made[0]->GetName(), path + ": U");
  EXPECT_EQ(r.made[0]->Errors().yLow, (std::vector<float>{0.1f, 0.2f}));
  EXPECT_EQ(r.made[1]->GetName(), path + ": I");
  EXPECT_TRUE(r.made[1]->Errors().Empty());
}

TEST(ErrorColumns, ReadIntoBarsOfEachBlockAndWrittenBackAsColumns) {
  TempDir dir;
  // Two blocks; y's error below, above (a negative one is taken as its size), and x's.
  std::string path = dir.Write("e.dat",
                               "# t U dU- dU+ dt\n"
                               "0 1.5 0.1 0.2 0.01\n1 2.5 0.3 -0.4 0.02\n"
                               "&\n"
                               "5 7 1 2 0.5\n");
  Workspace workspace;
  const ColumnAnswer answer = ColumnsWithRoles("1 2 5x 3l 4h");
  ImportResult r = ImportDataFile(workspace, path, [&](int) { return answer.columns; });
  ASSERT_TRUE(r.Ok());
  AttachErrorColumns(workspace, r, answer);
  ASSERT_EQ(r.made.size(), 2u);
  EXPECT_EQ(workspace.GetCount(), 2);
  const Dataset& first = *r.made[0];
  EXPECT_EQ(first.GetPointCount(), 2);
  EXPECT_EQ(first.GetPoints()[3], 2.5f);
  EXPECT_EQ(first.Errors().yLow, (std::vector<float>{0.1f, 0.3f}));
  EXPECT_EQ(first.Errors().yHigh, (std::vector<float>{0.2f, 0.4f}));
  EXPECT_EQ(first.Errors().xLow, (std::vector<float>{0.01f, 0.02f}));
  EXPECT_EQ(first.Errors().xHigh, first.Errors().xLow);
  EXPECT_EQ(first.GetName().find(": "), std::string::npos) << first.GetName();
  EXPECT_EQ(r.made[1]->Errors().yHigh, (std::vector<float>{2}));

  // File Save writes x y dx dy- dy+, which the same letters read back as they were.
  const std::string saved = dir / "saved.dat";
  ASSERT_TRUE(WriteDataFile(SaveOptions{}, &first, 0, first.GetPointCount() - 1, saved).Ok());
  Workspace again;
  std::string savedPath = saved;
  const ColumnAnswer back = ColumnsWithRoles("1 2 3x 4l 5h");
  ImportResult reread = ImportDataFile(again, savedPath, [&](int) { return back.columns; });
  AttachErrorColumns(again, reread, back);
  ASSERT_EQ(reread.made.size(), 1u);
  EXPECT_EQ(reread.made[0]->Errors(), first.Errors());
  // Symmetric bars are one column each.
  RealDataset symmetric(2, "S", "");
  symmetric.SetErrors({{}, {}, {0.5f, 0.25f}, {0.5f, 0.25f}});
  EXPECT_EQ(FormatDataFile(SaveOptions{}, symmetric).find("5.000000e-001 \r\n") != std::string::npos,
            true)
      << FormatDataFile(SaveOptions{}, symmetric);
}
