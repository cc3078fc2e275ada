// Importing text data files: header comments, row reading, columns, results and bad input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ImportSupport.h"
#include "TempDir.h"
#include "data/LevelOfDetail.h"
#include "io/DataFile.h"
#include "io/DataImport.h"
#include "io/ReadingRules.h"
#include "data/TimeText.h"

using namespace torven;

namespace {

struct Imported {
  int result = 0;
  std::string name;
  Dataset* dataset = nullptr;
};

class DataImport : public ::testing::Test {
 protected:
  Imported Import(std::string_view content, ColumnChooser chooser = {}) {
    Imported r;
    r.name = m_dir.Write("file.dat", content);
    r.result = ImportInto(m_workspace, r.name, chooser, r.dataset);
    return r;
  }
  static std::vector<float> Points(const Dataset* d) {
    return std::vector<float>(d->GetPoints(), d->GetPoints() + d->GetPointCount() * 2);
  }
  TempDir m_dir;
  Workspace m_workspace;
};

ColumnChooser Choose(std::vector<int> columns) {
  return [columns](int) { return columns; };
}

}  // namespace

TEST_F(DataImport, RowsAndColumnsTable) {
  struct Case {
    std::string content;
    int result;
    std::vector<float> points;
  } cases[] = {
      {"1 2\n3 4\n", 2, {1, 2, 3, 4}},
      {"1 2\r\n3 4\r\n", 2, {1, 2, 3, 4}},
      {"1 2\n3 4", 2, {1, 2, 3, 4}},                 // no line feed after the last line
      {"5\n7\n", 2, {1, 5, 2, 7}},                    // one column: x is the row number
      {"\n  \n\t\n1 2\n3 4\n\n\n\n5 6\n", 2, {1, 2, 3, 4}},  // blanks before, three end it
      {"1 2\n3\n5 6\n", 1, {1, 2}},                   // fewer numbers end the reading
      {"1 2\n3 4 5\n", 2, {1, 2, 3, 4}},              // more numbers: extras ignored
      {"1,2,\n3,4,\n", 2, {1, 2, 3, 4}},
      {"1 2\n\r3 4\n", 1, {1, 2}},                    // a line beginning with CR ends it
      {"1 2\n\x1b" "3 4\n", 1, {1, 2}},               // so does escape
      {"1 2\n/*\n3 4\n", 1, {1, 2}},                  // a later "/*" is data, and short
      {std::string("\0\0\n1 2\n", 7), 1, {1, 2}},    // a NUL ends a line: this one is blank
  };
  for (const Case& c : cases) {
    Workspace fresh;
    std::string name = m_dir.Write("t.dat", c.content);
    Dataset* made = nullptr;
    EXPECT_EQ(ImportInto(fresh, name, {}, made), c.result) << c.content;
    ASSERT_NE(made, nullptr) << c.content;
    EXPECT_EQ(Points(made), c.points) << c.content;
    EXPECT_EQ(fresh.GetCount(), 1);
  }
}

// Files as instruments, loggers, spreadsheets and scripts write them: each row the content,
// then every dataset's points (NaN for a missing value), the header, the missing count.
TEST_F(DataImport, RealWorldFilesTable) {
  const float nan = NAN, inf = INFINITY;
  struct Case {
    const char* what;
    std::string content;
    std::vector<std::vector<float>> datasets;
    std::string header;
    long long missing;
    long long beyondFloat = 0;
  } cases[] = {
      {"names row", "wavelength_nm,intensity\n400,0.5\n410,0.75\n", {{400, 0.5f, 410, 0.75f}},
       "wavelength_nm,intensity\n", 0},
      {"comments", "# Logger v2\n% site A\n! units C\n// run 7\n1 20.5\n2 20.75\n# pause\n3 21\n",
       {{1, 20.5f, 2, 20.75f, 3, 21}}, "# Logger v2\n% site A\n! units C\n// run 7\n", 0},
      {"missing values", "1 nan\n2 NA\n3 N/A\n4 null\n5 inf\n6 -inf\n7 Infinity\n8 x\n9 NaN\n",
       {{1, nan, 2, nan, 3, nan, 4, nan, 5, inf, 6, -inf, 7, inf, 8, nan, 9, nan}}, "", 6},
      {"empty CSV field", "1,2\n3,\n,6\n", {{1, 2, 3, nan, nan, 6}}, "", 2},
      {"semicolons, decimal commas", "Zeit;Spannung\n0,5;0,4794\n1,0;0,8415\n",
       {{0.5f, 0.4794f, 1, 0.8415f}}, "Zeit;Spannung\n", 0},
      {"quoted CSV", "\"t\",\"v\"\n\"1.5\",\"2.5\"\n\"3\",\"4\"\n", {{1.5f, 2.5f, 3, 4}},
       "\"t\",\"v\"\n", 0},
      {"quoted decimal commas", "\"1,5\";\"2,5\"\n", {{1.5f, 2.5f}}, "", 0},
      {"CR line ends", "1 2\r3 4\r5 6\r", {{1, 2, 3, 4, 5, 6}}, "", 0},
      {"a remark holding a comma",
       "1984.25 346\n1985.00 347   <- interpolated value, was missing data\n1986 348\n",
       {{1984.25f, 346, 1985, 347, 1986, 348}}, "", 0},
      {"text before the data", "Date: 2024-01-01\nOperator: J. Doe\n1 2\n",
       {{1, 2}}, "Date: 2024-01-01\nOperator: J. Doe\n", 0},
      {"one word, then one column", "abc\n5\n6\n", {{1, 5, 2, 6}}, "abc\n", 0},
      {"sets separated by &", "1 2\n3 4\n&\n5 6\n&\n", {{1, 2, 3, 4}, {5, 6}}, "", 0},
      {"blocks after blank lines", "1 2\n\n3 4\n\n\n# second\n5 6\n",
       {{1, 2}, {3, 4}, {5, 6}}, "", 0},
      {"mixed separators, all numbers", "1 2\n3,4\n5\t6\n", {{1, 2, 3, 4, 5, 6}}, "", 0},
      // As Python's csv module and a spreadsheet read them.
      {"a byte order mark", "\xEF\xBB\xBF" "1 2\n3 4\n", {{1, 2, 3, 4}}, "", 0},
      {"a quoted field over two lines", "1,\"a\nb\"\n2,\"c\"\n", {{1, nan, 2, nan}}, "", 2},
      {"thousands with decimal commas", "1;1.234,5\n2;1 234,5\n3;1\xC2\xA0" "234,5\n",
       {{1, 1234.5f, 2, 1234.5f, 3, 1234.5f}}, "", 0},
      {"quoted thousands", "1,\"1,234.5\"\n2,\"12,345\"\n", {{1, 1234.5f, 2, 12345}}, "", 0},
      {"dates are times, in seconds from the first", "2024-01-01,5\n2024-01-02,6\n", {{0, 5, 86400, 6}}, "", 0},
      {"times are no numbers", "12:30:00,1\n12:30:01,2\n", {{nan, 1, nan, 2}}, "", 2},
      {"names that begin with digits", "1st,2nd\n1,2\n3,4\n", {{1, 2, 3, 4}}, "1st,2nd\n", 0},
      {"a NUL in a row", std::string("1 2\n3\0 4\n5 6\n", 14), {{1, 2, 3, 4, 5, 6}}, "", 0},
      {"beyond the float range", "1 1e39\n2 -1e40\n3 inf\n", {{1, inf, 2, -inf, 3, inf}}, "", 0,
       2},
  };
  for (const Case& c : cases) {
    Workspace fresh;
    std::string name = m_dir.Write("t.dat", c.content);
    const ImportResult r = ImportDataFile(fresh, name, {});
    ASSERT_EQ(r.made.size(), c.datasets.size()) << c.what;
    for (std::size_t i = 0; i < r.made.size(); ++i) {
      const std::vector<float> got = Points(r.made[i]);
      ASSERT_EQ(got.size(), c.datasets[i].size()) << c.what;
      for (std::size_t j = 0; j < got.size(); ++j) {
        const float want = c.datasets[i][j];
        EXPECT_TRUE(std::isnan(want) ? std::isnan(got[j]) : got[j] == want)
            << c.what << ": dataset " << i << " value " << j << " is " << got[j];
      }
      EXPECT_EQ(r.made[i]->GetHeader(), c.header) << c.what;
    }
    EXPECT_EQ(r.missing, c.missing) << c.what;
    EXPECT_EQ(r.beyondFloat, c.beyondFloat) << c.what;
    if (r.made.size() > 1) EXPECT_EQ(r.made[1]->GetName(), name + " #2") << c.what;
  }
}

// Two readers at once give what one gives, wherever the middle falls: in the rows, in a
// blank line, a "&", a short row, a comment, or in a second block. So do two threads copying
// the rows into the dataset (the later half starts with a block of rows): the same points,
// extrema, x order and summary, also where x falls or is missing right at the halves' seam.
TEST_F(DataImport, TwoPartsReadAsOne) {
  auto times = [](int from, int to) {
    std::string s;
    char line[64];
    for (int i = from; i < to; ++i) {
      std::snprintf(line, sizeof line, "2026-12-17T%02d:%02d:%02d.5Z %d\n", i / 3600, i / 60 % 60, i % 60, i);
      s += line;
    }
    return s;
  };
  auto rows = [](int from, int to, const char* sep) {
    std::string s;
    for (int i = from; i < to; ++i) s += std::to_string(i) + sep + std::to_string(i * 0.5) + "\n";
    return s;
  };
  const std::string cases[] = {
      rows(0, 300, " "),
      "# head\n" + rows(0, 150, ",") + "\n" + rows(150, 300, ","),
      rows(0, 150, ";") + "&\n" + rows(150, 300, ";"),
      rows(0, 150, " ") + "7\n" + rows(150, 300, " "),
      rows(0, 150, " ") + "# note\n" + rows(150, 300, " ") + "\n\n\n" + rows(300, 310, " "),
      rows(0, 100, "\t") + "1\tNA\n" + rows(100, 300, "\t"),
      rows(0, 70000, " "),                                // more than a block of rows in each part
      rows(0, ROWS_PER_BLOCK, " ") + rows(0, 3000, " "),  // x falls at the seam
      rows(0, ROWS_PER_BLOCK + 100, " ") + rows(0, 3000, " "),  // and after it
      rows(0, ROWS_PER_BLOCK, "\t") + "NA\t1\n" + rows(70000, 72000, "\t"),
      times(0, 5000),  // date-times: the second part reads them after the first's origin
  };
  ImportControl one, twoReaders, twoCopiers;
  one.parallelFrom = twoCopiers.parallelFrom = ~0ull;
  one.parallelCopyFrom = twoReaders.parallelCopyFrom = INT_MAX;
  twoReaders.parallelFrom = 1;
  twoCopiers.parallelCopyFrom = 1;
  for (const std::string& content : cases) {
    std::string name = m_dir.Write("p.dat", content);
    Workspace first;
    const ImportResult a = ImportDataFile(first, name, {}, one);
    for (const ImportControl& control : {twoReaders, twoCopiers}) {
      Workspace other;
      const ImportResult b = ImportDataFile(other, name, {}, control);
      const std::string what = content.substr(0, 40) + (&control == &twoCopiers ? " (copied)" : "");
      ASSERT_EQ(a.code, b.code) << what;
      ASSERT_EQ(a.rows, b.rows) << what;
      EXPECT_EQ(a.missing, b.missing);
      ASSERT_EQ(a.made.size(), b.made.size()) << what;
      for (std::size_t i = 0; i < a.made.size(); ++i) {
        const Dataset &x = *a.made[i], &y = *b.made[i];
        const int n = x.GetPointCount();
        ASSERT_EQ(n, y.GetPointCount()) << i;
        EXPECT_EQ(std::memcmp(x.GetPoints(), y.GetPoints(), n * 2 * sizeof(float)), 0) << what;
        EXPECT_EQ(x.GetName(), y.GetName());
        EXPECT_EQ(x.GetHeader(), y.GetHeader());
        EXPECT_EQ(x.XTime(), y.XTime());
        EXPECT_EQ(std::vector<float>(x.GetExtrema(), x.GetExtrema() + 4),
                  std::vector<float>(y.GetExtrema(), y.GetExtrema() + 4))
            << what;
        ASSERT_EQ(x.IsSortedByX(), y.IsSortedByX()) << what;
        if (!x.IsSortedByX()) continue;
        ASSERT_TRUE(x.SummaryOfY() && y.SummaryOfY()) << what;
        for (int from = 0; from < n; from += 997) {
          const auto p = x.SummaryOfY()->Range(x.GetPoints(), from, n - 1);
          const auto q = y.SummaryOfY()->Range(y.GetPoints(), from, n - 1);
          EXPECT_TRUE(p.finite == q.finite && p.low == q.low && p.high == q.high)
              << what << " from " << from;
        }
      }
    }
  }
}

TEST_F(DataImport, NamedColumnsNameTheirDatasets) {
  std::string name = m_dir.Write("LOGGER.TSV", "time\ttemperature\thumidity\n0\t20\t50\n1\t21\t\n");
  const ImportResult r = ImportDataFile(m_workspace, name, Choose({0, 1, 2}));
  ASSERT_EQ(r.made.size(), 2u);
  EXPECT_EQ(r.made[0]->GetName(), name + ": temperature");
  EXPECT_EQ(r.made[1]->GetName(), name + ": humidity");
  EXPECT_EQ(r.missing, 1);
  // One column at a time, each still named after its column.
  EXPECT_EQ(ImportDataFile(m_workspace, name, Choose({0, 2})).made.at(0)->GetName(), name + ": humidity");
  std::string two = m_dir.Write("U.CSV", "t,voltage_V\n0,1\n");
  EXPECT_EQ(ImportDataFile(m_workspace, two, {}).made.at(0)->GetName(), two + ": voltage_V");
}

TEST_F(DataImport, HeaderComment) {
  Imported r = Import("/* kept out\nfirst line\nsecond line\n*/ also out\n\n1 2\n");
  EXPECT_EQ(r.result, 1);
  ASSERT_TRUE(r.dataset);
  EXPECT_EQ(r.dataset->GetHeader(), "first line\nsecond line\n");
  EXPECT_EQ(r.dataset->GetName(), r.name);

  // "*/" on the "/*" line does not close the comment.
  r = Import("/* a */\nh1\n*/\n1 2\n");
  ASSERT_TRUE(r.dataset);
  EXPECT_EQ(r.dataset->GetHeader(), "h1\n");

  // A header beyond its capacity keeps its first 4095 characters; reading goes on after it.
  r = Import("/*\n" + std::string(3000, 'a') + "\n" + std::string(3000, 'b') + "\n*/\n8 9\n");
  ASSERT_TRUE(r.dataset);
  EXPECT_EQ(r.dataset->GetHeader().size(), DATASET_HEADER_MAX);
  EXPECT_EQ(Points(r.dataset), (std::vector<float>{8, 9}));
}

TEST_F(DataImport, NoFirstDataLineSaysWhy) {
  const std::string noNumbers = "it holds no line of numbers";
  const std::string blank = "it is empty or holds only blank lines";
  struct Case {
    std::string content, reason;
  } cases[] = {
      {"", blank},
      {"\n \n\t\n", blank},
      {"/*\nnever closed\n1 2\n", "its header comment \"/*\" is never closed by \"*/\""},
      {"/*\nh\n*/\n\n", noNumbers},
      {"\r\n\r\n\r1 2\n", noNumbers},
      {"\x1b 1 2\n", noNumbers},
      {"name,value\nfirst,second\n", noNumbers},
  };
  for (const Case& c : cases) {
    std::string name = m_dir.Write("t.dat", c.content);
    const ImportResult r = ImportDataFile(m_workspace, name, {});
    EXPECT_EQ(r.code, ImportCode::NoFirstLine) << c.content.substr(0, 40);
    EXPECT_EQ(r.message, c.reason) << c.content.substr(0, 40);
    EXPECT_TRUE(r.made.empty());
  }
  std::string lines;
  for (int i = 0; i < 10001; ++i) lines += "text\n";
  std::string name = m_dir.Write("t.dat", lines + "1 2\n");
  EXPECT_EQ(ImportDataFile(m_workspace, name, {}).message, "no line of numbers in its first 10000 lines");
  EXPECT_EQ(m_workspace.GetCount(), 0);
}

TEST_F(DataImport, FilesThatCannotBeOpened) {
  struct Case {
    std::string name, reason;
  } cases[] = {{m_dir / "missing.dat", "No such file or directory"},
               {m_dir.path().string() + "/.", "Is a directory"}};
  for (Case& c : cases) {
    const ImportResult r = ImportDataFile(m_workspace, c.name, {});
    EXPECT_EQ(r.code, ImportCode::CannotOpen) << c.name;
    EXPECT_EQ(r.message, c.reason);
    EXPECT_TRUE(r.made.empty());
  }
  EXPECT_EQ(m_workspace.GetCount(), 0);
}

TEST_F(DataImport, NameWithoutPeriodGetsDatAppended) {
  m_dir.Write("data1.dat", "1 2\n");
  std::string name = m_dir / "data1";
  Dataset* made = nullptr;
  EXPECT_EQ(ImportInto(m_workspace, name, {}, made), 1);
  EXPECT_EQ(name, m_dir / "data1.dat");
  ASSERT_TRUE(made);
  EXPECT_EQ(made->GetName(), name);

  // Only the name as given exists (a pipe, a file without extension): it is read as it is;
  // where both exist, the ".dat" file is read, as before.
  m_dir.Write("plain", "5 6\n7 8\n");
  name = m_dir / "plain";
  EXPECT_EQ(ImportInto(m_workspace, name, {}, made), 2);
  EXPECT_EQ(name, m_dir / "plain");
  m_dir.Write("data1", "9 9\n9 9\n9 9\n");
  name = m_dir / "data1";
  EXPECT_EQ(ImportInto(m_workspace, name, {}, made), 1);
  EXPECT_EQ(name, m_dir / "data1.dat");
}

TEST_F(DataImport, OverLongNameKeepsItsEndAsDatasetName) {
  std::string folder = m_dir / std::string(200, 'f');
  std::filesystem::create_directory(folder);
  std::string name = folder + "/" + std::string(100, 'n') + ".dat";
  std::ofstream(name) << "1 2\n";
  Dataset* made = nullptr;
  ASSERT_EQ(ImportInto(m_workspace, name, {}, made), 1);
  EXPECT_EQ(made->GetName().size(), DATASET_NAME_MAX);
  EXPECT_EQ(made->GetName(), name.substr(name.size() - DATASET_NAME_MAX));
}

TEST_F(DataImport, BlockBoundaries) {
  for (int rows : {ROWS_PER_BLOCK - 1, ROWS_PER_BLOCK, ROWS_PER_BLOCK + 1, 2 * ROWS_PER_BLOCK}) {
    std::string content;
    for (int i = 0; i < rows; ++i) content += std::to_string(i) + " " + std::to_string(-i) + "\n";
    Workspace fresh;
    std::string name = m_dir.Write("big.dat", content);
    Dataset* made = nullptr;
    ASSERT_EQ(ImportInto(fresh, name, {}, made), rows);
    ASSERT_EQ(made->GetPointCount(), rows);
    const float* p = made->GetPoints();
    bool inOrder = true;
    for (int i = 0; i < rows; ++i) inOrder &= p[2 * i] == i && p[2 * i + 1] == -i;
    EXPECT_TRUE(inOrder) << rows;
    EXPECT_EQ(made->GetExtrema()[1], rows - 1);
  }
}

TEST_F(DataImport, ColumnChoice) {
  const std::string four = "1 2 3 4\n5 6 7 8\n";
  int asked = 0;
  Imported r = Import(four, [&](int n) {
    asked = n;
    return std::vector<int>{2, 0};
  });
  EXPECT_EQ(asked, 4);
  EXPECT_EQ(r.result, 2);
  ASSERT_TRUE(r.dataset);
  EXPECT_EQ(Points(r.dataset), (std::vector<float>{3, 1, 7, 5}));

  r = Import(four, Choose({3}));  // one chosen column: x is the row number
  ASSERT_TRUE(r.dataset);
  EXPECT_EQ(Points(r.dataset), (std::vector<float>{1, 4, 2, 8}));

  // x and several y columns: one dataset each, named after its column.
  std::string name = m_dir.Write("four.dat", four);
  ImportResult several = ImportDataFile(m_workspace, name, Choose({0, 1, 3}));
  EXPECT_EQ(several.rows, 2);
  ASSERT_EQ(several.made.size(), 2u);
  EXPECT_EQ(several.made[0]->GetName(), name + ": column 2");
  EXPECT_EQ(Points(several.made[0]), (std::vector<float>{1, 2, 5, 6}));
  EXPECT_EQ(Points(several.made[1]), (std::vector<float>{1, 4, 5, 8}));
  // The row number as x (typed 0) for two y columns, or for one.
  several = ImportDataFile(m_workspace, name, Choose({-1, 2, 1}));
  ASSERT_EQ(several.made.size(), 2u);
  EXPECT_EQ(Points(several.made[0]), (std::vector<float>{1, 3, 2, 7}));
  EXPECT_EQ(Points(several.made[1]), (std::vector<float>{1, 2, 2, 6}));
  r = Import(four, Choose({-1, 1}));
  ASSERT_TRUE(r.dataset);
  EXPECT_EQ(Points(r.dataset), (std::vector<float>{1, 2, 2, 6}));

  int before = m_workspace.GetCount();
  EXPECT_EQ(Import(four, Choose({})).result, 0);
  EXPECT_EQ(Import(four, {}).result, 0);
  EXPECT_EQ(Import(four, Choose({0, 4})).result, 0);  // past the last column
  EXPECT_EQ(Import(four, Choose({1, -1})).result, 0);  // the row number only as x
  EXPECT_EQ(Import(four, Choose({-1})).result, 0);
  EXPECT_EQ(Import(four, Choose({-2, 1})).result, 0);
  EXPECT_EQ(Import(four, Choose({0, 1, 2, 3, 0, 1, 2, 3})).result, 0);  // more than 7
  EXPECT_EQ(m_workspace.GetCount(), before);
}

// Blanks and tabs (or blanks and commas) mixed between numbers, as in files written by hand:
// every number is a column; a cell of words between tabs stays one field.
TEST_F(DataImport, BlanksMixedWithTabsOrCommasSeparateNumbers) {
  for (const std::string content : {"1 2\t3\n4 5\t6\n", "1 2,3\n4  5,6\n", "1\t2 3\n4\t5 \t 6\n"}) {
    int asked = 0;
    Imported r = Import(content, [&](int n) {
      asked = n;
      return std::vector<int>{0, 2};
    });
    EXPECT_EQ(asked, 3) << content;
    ASSERT_TRUE(r.dataset) << content;
    EXPECT_EQ(Points(r.dataset), (std::vector<float>{1, 3, 4, 6})) << content;
  }
  const FileLayout tabs = LayoutOf("New York\t3");
  EXPECT_EQ(SplitFields("New York\t3", tabs, 8), (std::vector<std::string>{"New York", "3"}));
  EXPECT_EQ(SplitFields("1 2\t3 x", tabs, 8), (std::vector<std::string>{"1", "2", "3 x"}));
}

TEST_F(DataImport, OverLongLinesAreCutAndTheRestSkipped) {
  std::string longLine = "1 2" + std::string(5000, ' ') + "99 98 97\n";
  Imported r = Import(longLine + "3 4\n");
  EXPECT_EQ(r.result, 2);
  ASSERT_TRUE(r.dataset);
  EXPECT_EQ(Points(r.dataset), (std::vector<float>{1, 2, 3, 4}));
}

TEST(MakeDatasetFromBlocks, OnlyOneOrTwoColumnsMakeADataset) {
  std::vector<RowBlock> blocks;
  blocks.emplace_back(new float[ROWS_PER_BLOCK * 3]());  // NOLINT
  EXPECT_EQ(MakeDatasetFromBlocks(blocks, 1, 3, "n", ""), nullptr);
  EXPECT_EQ(MakeDatasetFromBlocks(blocks, 1, 0, "n", ""), nullptr);
}

TEST_F(DataImport, EndlessSourcesCanBeCancelled) {
  // An endless line of NULs (a device) and a pipe whose writer stays silent: both end when
  // the flag is set, with nothing kept, and the long parts ran through runLong.
  const std::string zero = m_dir / "zero.dat";
  ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
  const std::string pipe = m_dir / "pipe.dat";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const int writer = open(pipe.c_str(), O_RDWR);  // a writer that never writes
  ASSERT_GE(writer, 0);
  for (std::string name : {zero, pipe}) {
    std::atomic<bool> cancel{false};
    int longParts = 0;
    ImportControl control;
    control.cancel = &cancel;
    control.runLong = [&](const std::function<void()>& work) {
      ++longParts;
      work();
    };
    std::thread esc([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      cancel = true;
    });
    Dataset* made = nullptr;
    EXPECT_EQ(ImportDataFile(m_workspace, name, {}, control).code, ImportCode::Cancelled) << name;
    esc.join();
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(longParts, 1) << name;  // stopped while looking for the first line
  }
  close(writer);
  EXPECT_EQ(m_workspace.GetCount(), 0);

  // A pipe that does give rows, then is cancelled while they are read.
  const int feed = open(pipe.c_str(), O_RDWR);
  ASSERT_GE(feed, 0);
  ASSERT_EQ(write(feed, "1 2\n3 4\n", 8), 8);
  std::atomic<bool> cancel{false};
  ImportControl control;
  control.cancel = &cancel;
  std::thread esc([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    cancel = true;
  });
  std::string name = pipe;
  EXPECT_EQ(ImportDataFile(m_workspace, name, {}, control).code, ImportCode::Cancelled);
  esc.join();
  close(feed);
  EXPECT_EQ(m_workspace.GetCount(), 0);
}

// Where the data starts, said by the user: lines skipped into the header whatever they hold,
// given beforehand or asked for by the column chooser's answer (the file is read again from
// its top, the columns chosen kept).
TEST_F(DataImport, SkippedLinesJoinTheHeaderAndTheDataStartsAfterThem) {
  const std::string content = "9 9 9\n8 8 8\n1 10 100\n2 20 200\n";
  std::string name = m_dir.Write("s.dat", content);
  DataFile file;
  file.OpenRead(name);
  file.FindFirstLine();
  EXPECT_EQ(file.FirstDataLineNumber(), 1);
  file.OpenRead(name);
  file.FindFirstLine(2);
  EXPECT_EQ(file.FirstDataLineNumber(), 3);
  EXPECT_EQ(file.GetHeader(), "9 9 9\n8 8 8\n");

  ImportControl control;
  control.skipLines = 2;
  Workspace given;
  ImportResult r = ImportDataFile(given, name, Choose({0, 2}), control);
  ASSERT_EQ(r.rows, 2);
  EXPECT_EQ(Points(r.made[0]), (std::vector<float>{1, 100, 2, 200}));

  int asked = 0;
  control = ImportControl();
  control.askedSkip = &asked;
  Workspace answered;
  int questions = 0;
  r = ImportDataFile(answered, name, [&](int) {
    ++questions;
    asked = 2;
    return std::vector<int>{0, 1};
  }, control);
  ASSERT_EQ(r.rows, 2);
  EXPECT_EQ(questions, 1);  // asked once, the columns kept
  EXPECT_EQ(Points(r.made[0]), (std::vector<float>{1, 10, 2, 20}));
  EXPECT_EQ(answered.GetCount(), 1);

  control = ImportControl();
  control.skipLines = 9;
  Workspace beyond;
  r = ImportDataFile(beyond, name, Choose({0, 1}), control);
  EXPECT_EQ(r.code, ImportCode::NoFirstLine);
  EXPECT_EQ(r.message, "it has 4 lines, and 9 were to be skipped");
}

// A column of date-times is x as seconds after its first time, the time kept beside the
// dataset; every way of writing one, an offset, and a line whose time cannot be read.
TEST_F(DataImport, DateTimeColumnsAreTimes) {
  double start = 0;
  ASSERT_TRUE(ParseDateTime("2026-12-17T14:03:05.250Z", start));
  const struct {
    const char* content;
    std::vector<float> points;
    int zone;
    long long missing;
  } cases[] = {
      {"2026-12-17T14:03:05.250Z 1\n2026-12-17T14:03:06.500Z 2\n", {0, 1, 1.25f, 2}, 0, 0},
      {"# t v\n2026-12-17 14:03:05.25 1\n2026-12-17 14:04:05.25 2\n", {0, 1, 60, 2}, 0, 0},
      {"time,value\n2026-12-17T15:03:05.25+01:00,1\n2026-12-17T16:03:05.25+01:00,2\n", {0, 1, 3600, 2}, 3600, 0},
      {"2026-12-17T14:03:05.250Z\t1\nlater\t2\n2026-12-18T14:03:05.250Z\t3\n", {0, 1, NAN, 2, 86400, 3}, 0, 1},
  };
  for (const auto& c : cases) {
    Workspace w;
    std::string name = m_dir.Write("t.dat", c.content);
    const ImportResult r = ImportDataFile(w, name, {});
    ASSERT_EQ(r.made.size(), 1u) << c.content;
    const Dataset& d = *r.made[0];
    ASSERT_TRUE(d.XTime()) << c.content;
    EXPECT_DOUBLE_EQ(d.XTime()->origin, start) << c.content;
    EXPECT_EQ(d.XTime()->zoneSeconds, c.zone);
    const std::vector<float> got = Points(&d);
    ASSERT_EQ(got.size(), c.points.size()) << c.content;
    for (std::size_t i = 0; i < got.size(); ++i)
      EXPECT_TRUE(got[i] == c.points[i] || (std::isnan(got[i]) && std::isnan(c.points[i]))) << c.content << i;
    EXPECT_EQ(r.missing, c.missing);
  }
  // Numbers stay numbers.
  Workspace w;
  std::string name = m_dir.Write("n.dat", "1 2\n3 4\n");
  EXPECT_FALSE(ImportDataFile(w, name, {}).made.at(0)->XTime());
}
