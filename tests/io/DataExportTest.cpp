// Writing data files: number formats, delimiters, headers, line ends, round trips, failures.
#include "io/DataExport.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cmath>
#include <fstream>

#include "ImportSupport.h"
#include "TempDir.h"
#include "io/DataImport.h"
#include "io/NumberFormat.h"

using namespace torven;

namespace {

SaveOptions Options(int header, int delimiter, int format, int lineEnd) {
  SaveOptions o;
  o.m_headerKind = header;
  o.m_delimiter = delimiter;
  o.m_format = format;
  o.m_lineEnd = lineEnd;
  return o;
}

std::unique_ptr<Dataset> Real(std::vector<float> xy, std::string header = "") {
  auto d = std::make_unique<RealDataset>(static_cast<int>(xy.size() / 2), "R", header);
  std::copy(xy.begin(), xy.end(), d->GetPoints());
  d->ComputeExtrema();
  return d;
}

}  // namespace

TEST(NumberFormat, Table) {
  struct Case {
    double value;
    int format;
    const char* text;
  } cases[] = {
      {1.5, SaveOptions::FORMAT_EXPONENTIAL, " 1.500000e+000"},
      {-1.5, SaveOptions::FORMAT_EXPONENTIAL, "-1.500000e+000"},
      {0.0, SaveOptions::FORMAT_EXPONENTIAL, " 0.000000e+000"},
      {1e-5, SaveOptions::FORMAT_EXPONENTIAL, " 1.000000e-005"},
      {3.0e38, SaveOptions::FORMAT_EXPONENTIAL, " 3.000000e+038"},
      {1e300, SaveOptions::FORMAT_EXPONENTIAL, " 1.000000e+300"},
      {INFINITY, SaveOptions::FORMAT_EXPONENTIAL, "           inf"},
      {1.5, SaveOptions::FORMAT_FLOAT, "1.500000"},
      {-0.0000004, SaveOptions::FORMAT_FLOAT, "-0.000000"},
      {1e10, SaveOptions::FORMAT_FLOAT, "10000000000.000000"},
      {2.9, SaveOptions::FORMAT_INTEGER, "2"},
      {-2.9, SaveOptions::FORMAT_INTEGER, "-2"},
      // Truncated toward zero over the whole range; missing values and infinities as such.
      {3e9, SaveOptions::FORMAT_INTEGER, "3000000000"},
      {-3e9, SaveOptions::FORMAT_INTEGER, "-3000000000"},
      {2.5e9, SaveOptions::FORMAT_INTEGER, "2500000000"},
      {-0.7, SaveOptions::FORMAT_INTEGER, "0"},
      {1e20, SaveOptions::FORMAT_INTEGER, "100000000000000000000"},
      {NAN, SaveOptions::FORMAT_INTEGER, "nan"},
      {-NAN, SaveOptions::FORMAT_EXPONENTIAL, "           nan"},
      {-INFINITY, SaveOptions::FORMAT_INTEGER, "-inf"},
      {INFINITY, SaveOptions::FORMAT_FLOAT, "inf"},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendNumber(out, c.value, c.format);
    EXPECT_EQ(out, c.text) << c.value;
  }
}

TEST(WriteDataFile, RowsForEachFormatDelimiterAndLineEnd) {
  struct Case {
    int delimiter, format, lineEnd;
    const char* text;
  } cases[] = {
      {0, 0, 1, " 1.500000e+000  2.000000e+000 \n"},
      {1, 0, 1, " 1.500000e+000\t 2.000000e+000\t\n"},
      {2, 1, 1, "1.500000,2.000000,\n"},
      {0, 2, 1, "1 2 \n"},
      {0, 2, 0, "1 2 \r\n"},
  };
  TempDir dir;
  auto d = Real({1.5f, 2});
  for (const Case& c : cases) {
    std::string path = dir / "out.txt";
    SaveOptions o = Options(SaveOptions::HEADER_NONE, c.delimiter, c.format, c.lineEnd);
    ASSERT_EQ(WriteDataFile(o, d.get(), 0, 0, path).code, WriteCode::Written);
    EXPECT_EQ(ReadFile(path), c.text);
  }
}

TEST(WriteDataFile, HeaderKinds) {
  TempDir dir;
  auto d = Real({1, 2, 3, 4}, "one line\n");
  std::string path = dir / "h.dat";
  ASSERT_EQ(WriteDataFile(SaveOptions{}, d.get(), 0, 1, path).code, WriteCode::Written);
  EXPECT_EQ(ReadFile(path),
            "/*\r\none line\r\n*/\r\n"
            " 1.000000e+000  2.000000e+000 \r\n"
            " 3.000000e+000  4.000000e+000 \r\n");

  SaveOptions none = Options(SaveOptions::HEADER_NONE, 0, 2, 1);
  ASSERT_EQ(WriteDataFile(none, d.get(), 0, 1, path).code, WriteCode::Written);
  EXPECT_EQ(ReadFile(path), "1 2 \n3 4 \n");

  SaveOptions user = none;
  user.m_headerKind = SaveOptions::HEADER_USER;
  ASSERT_EQ(WriteDataFile(user, d.get(), 0, 0, path).code, WriteCode::Written);
  EXPECT_EQ(ReadFile(path), "1 2 \n");  // no user text: no comment
  user.m_userHeader = "mine\nsecond";
  ASSERT_EQ(WriteDataFile(user, d.get(), 0, 0, path).code, WriteCode::Written);
  EXPECT_EQ(ReadFile(path), "/*\nmine\nsecond\n*/\n1 2 \n");

  auto bare = Real({1, 2});
  SaveOptions torven = Options(SaveOptions::HEADER_TORVEN, 0, 2, 1);
  ASSERT_EQ(WriteDataFile(torven, bare.get(), 0, 0, path).code, WriteCode::Written);
  EXPECT_EQ(ReadFile(path), "/*\n*/\n1 2 \n");
}

TEST(WriteDataFile, RunsOfPointsAndComplexPoints) {
  TempDir dir;
  std::string path = dir / "r.dat";
  auto d = Real({1, 10, 2, 20, 3, 30});
  SaveOptions o = Options(SaveOptions::HEADER_TORVEN, 0, 2, 1);
  ASSERT_EQ(WriteDataFile(o, d.get(), 1, 2, path).code, WriteCode::Written);
  EXPECT_EQ(ReadFile(path), "/*\n*/\n2 20 \n3 30 \n");
  ASSERT_EQ(WriteDataFile(o, d.get(), 2, 1, path).code, WriteCode::Written);  // an empty run
  EXPECT_EQ(ReadFile(path), "/*\n*/\n");

  ComplexDataset c(1, "C", "");
  c.GetPoints()[0] = 1, c.GetPoints()[1] = 2, c.GetPoints()[2] = -3;
  ASSERT_EQ(WriteDataFile(o, &c, 0, 0, path).code, WriteCode::Written);
  EXPECT_EQ(ReadFile(path), "/*\n*/\n1 2 -3 \n");
  EXPECT_EQ(WriteDataFile(o, nullptr, 0, 0, path).code, WriteCode::NothingToWrite);
}

TEST(WriteDataFile, ReadsBackWithTheSameHeaderAndPoints) {
  TempDir dir;
  auto d = Real({0.125f, -3.25e-7f, 1234.5f, 2e20f, -7, 0}, "first\n\nthird line\n");
  for (int delimiter : {0, 1, 2}) {
    for (int format : {SaveOptions::FORMAT_EXPONENTIAL, SaveOptions::FORMAT_FLOAT}) {
      for (int lineEnd : {0, 1}) {
        std::string path = dir / "round.dat";
        ASSERT_EQ(WriteDataFile(Options(0, delimiter, format, lineEnd), d.get(), 0, 2, path).code,
                  WriteCode::Written);
        Workspace w;
        Dataset* back = nullptr;
        ASSERT_EQ(ImportInto(w, path, {}, back), 3);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->GetHeader(), d->GetHeader());
        for (int i = 0; i < 6; ++i) {
          float expected = d->GetPoints()[i];
          // "%f" keeps six decimals; "%14e" seven significant digits.
          float tolerance = format == SaveOptions::FORMAT_FLOAT ? 5e-7f
                                                                  : std::fabs(expected) * 1e-6f;
          EXPECT_NEAR(back->GetPoints()[i], expected, tolerance)
              << delimiter << " " << format << " " << i;
        }
      }
    }
  }
}

// A dataset whose x is time is written with ISO 8601 date-times, which read back as the same
// times (the same first time and offset, x to the float's precision), in every delimiter.
TEST(WriteDataFile, TimesAreWrittenAsDateTimesAndReadBack) {
  TempDir dir;
  auto d = Real({0, 1, 1.5f, 2, 3600.25f, 3, 86400 * 200.0f, 4}, "");
  d->SetXTime(TimeScale{1797516185.25, 3600});
  for (int delimiter : {0, 1, 2}) {
    std::string path = dir / "times.dat";
    ASSERT_EQ(WriteDataFile(Options(2, delimiter, SaveOptions::FORMAT_FLOAT, 1), d.get(), 0, 3, path).code,
              WriteCode::Written);
    std::ifstream in(path);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first.substr(0, 32), "2026-12-17T15:03:05.25+01:00" + std::string(delimiter == 2 ? ",1.0" : delimiter ? "\t1.0" : " 1.0"))
        << first;
    Workspace w;
    Dataset* back = nullptr;
    ASSERT_EQ(ImportInto(w, path, {}, back), 4);
    ASSERT_TRUE(back && back->XTime());
    EXPECT_EQ(*back->XTime(), *d->XTime());
    for (int i = 0; i < 8; ++i) EXPECT_EQ(back->GetPoints()[i], d->GetPoints()[i]) << delimiter << " " << i;
  }
}

TEST(WriteDataFile, AFileThatCannotBeWrittenIsReported) {
  TempDir dir;
  auto d = Real({1, 2});
  std::string path = dir / "no/such/folder.dat";
  WriteResult r = WriteDataFile(SaveOptions{}, d.get(), 0, 0, path);
  EXPECT_EQ(r.code, WriteCode::Failed);
  EXPECT_EQ(r.message, "Cannot write " + path + ": No such file or directory");
  r = WriteDataFile(SaveOptions{}, d.get(), 0, 0, dir.path().string());
  EXPECT_EQ(r.code, WriteCode::Failed);
  EXPECT_EQ(r.message, "Cannot write " + dir.path().string() + ": Is a directory");
}

TEST(WriteDataFile, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
  TempDir dir;
  std::string path = dir.Write("keep.dat", "old contents\n");
  std::vector<float> xy(200000, 1.0f);
  auto big = Real(xy);
  // A file size limit makes the write fail part of the way through.
  rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small{4096, old.rlim_max};
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  const WriteResult result = WriteDataFile(SaveOptions{}, big.get(), 0, 99999, path);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(result.code, WriteCode::Failed);
  EXPECT_EQ(result.message, "Cannot write " + path + ": File too large");
  EXPECT_EQ(ReadFile(path), "old contents\n");
  int files = 0;
  for (auto& entry : std::filesystem::directory_iterator(dir.path())) files += entry.is_regular_file();
  EXPECT_EQ(files, 1);
}

TEST(WriteDataFile, AStoppedWriteLeavesTheOldFileOrNoneAndReportsItsProgress) {
  TempDir dir;
  const std::string kept = dir.Write("keep.dat", "old contents\n");
  const std::string fresh = (dir.path() / "new.dat").string();
  auto big = Real(std::vector<float>(2 * 50000, 1.0f));
  std::atomic<bool> stop{true};
  std::atomic<double> progress{0};
  const WorkControl stopped(&stop, &progress);
  EXPECT_EQ(WriteDataFile(SaveOptions{}, big.get(), 0, 49999, kept, stopped).code,
            WriteCode::Stopped);
  EXPECT_EQ(WriteDataFileInRange(SaveOptions{}, big.get(), 0, 2, fresh, stopped).code,
            WriteCode::Stopped);
  EXPECT_EQ(ReadFile(kept), "old contents\n");
  int files = 0;
  for (auto& entry : std::filesystem::directory_iterator(dir.path())) files += entry.is_regular_file();
  EXPECT_EQ(files, 1);
  // Left to run, the progress goes up to the last rows.
  stop = false;
  EXPECT_EQ(WriteDataFile(SaveOptions{}, big.get(), 0, 49999, kept, stopped).code,
            WriteCode::Written);
  EXPECT_GT(progress.load(), 0.9);
}

TEST(WriteDataFile, ReplacesKeepingTheOldModeAndWritesThroughALink) {
  TempDir dir;
  std::string path = dir.Write("mode.dat", "old\n");
  chmod(path.c_str(), 0640);
  std::string link = dir / "link.dat";
  ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
  auto d = Real({1, 2});
  SaveOptions o = Options(SaveOptions::HEADER_NONE, 0, 2, 1);
  ASSERT_EQ(WriteDataFile(o, d.get(), 0, 0, link).code, WriteCode::Written);
  EXPECT_EQ(ReadFile(path), "1 2 \n");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(WriteDataFile, AHeaderHoldingTheCommentEndReadsBackWithTheSamePoints) {
  TempDir dir;
  for (int header : {SaveOptions::HEADER_TORVEN, SaveOptions::HEADER_USER}) {
    auto d = Real({1, 2, 3, 4}, "note\n*/\n9 9\n");
    SaveOptions o = Options(header, 0, 0, 1);
    o.m_userHeader = "a */ inside\n*/";
    std::string path = dir / "round.dat";
    ASSERT_EQ(WriteDataFile(o, d.get(), 0, 1, path).code, WriteCode::Written);
    Workspace workspace;
    Dataset* back = nullptr;
    ASSERT_EQ(ImportInto(workspace, path, {}, back), 2) << ReadFile(path);
    EXPECT_EQ(std::vector<float>(back->GetPoints(), back->GetPoints() + 4),
              (std::vector<float>{1, 2, 3, 4}));
  }
}

TEST(WriteDataFile, MissingValuesAndInfinitiesReadBackAsThemselves) {
  TempDir dir;
  auto d = Real({1, NAN, NAN, 2, 3, INFINITY, 4, -INFINITY});
  for (int format : {SaveOptions::FORMAT_EXPONENTIAL, SaveOptions::FORMAT_FLOAT,
                     SaveOptions::FORMAT_INTEGER}) {
    for (int delimiter : {0, 1, 2}) {
      std::string path = dir / "gaps.dat";
      ASSERT_EQ(WriteDataFile(Options(0, delimiter, format, 1), d.get(), 0, 3, path).code,
                WriteCode::Written);
      Workspace w;
      Dataset* back = nullptr;
      ASSERT_EQ(ImportInto(w, path, {}, back), 4) << ReadFile(path);
      for (int i = 0; i < 8; ++i) {
        const float want = d->GetPoints()[i], got = back->GetPoints()[i];
        EXPECT_TRUE(std::isnan(want) ? std::isnan(got) : got == want)
            << format << " " << delimiter << " " << i << "\n" << ReadFile(path);
      }
    }
  }
}
