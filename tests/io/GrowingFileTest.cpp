// A text data file that grows while it is followed: appended lines read as the first reading
// read them (a line not yet ended waits), and a file cut short or replaced read again whole.
#include "io/GrowingFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>

#include "AddressSpaceCap.h"
#include "TempDir.h"
#include "data/Workspace.h"
#include "io/DataImport.h"

using namespace torven;

namespace {

void Append(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::app | std::ios::binary) << text;
}

// The file read as File Open reads it: its one dataset.
Dataset* Read(Workspace& w, std::string path, std::vector<int> columns = {}) {
  const ImportResult r = ImportDataFile(w, path, [columns](int) { return columns; });
  return r.made.empty() ? nullptr : r.made.back();
}

}  // namespace

TEST(GrowingFile, AppendedLinesAndAFileReadAgain) {
  TempDir dir;
  const std::string path = dir / "log.csv";
  std::ofstream(path) << "# run 7\nt,a,b\n1,10,100\n2,20,200\n";
  Workspace w;
  Dataset* d = Read(w, path, {0, 2});  // x = t, y = b
  ASSERT_TRUE(d && d->ReadFromText());
  TextOrigin origin = *d->ReadFromText();
  EXPECT_EQ(origin.x, 0);
  EXPECT_EQ(origin.y, 2);

  EXPECT_EQ(ReadGrowth(path, origin, std::nullopt, 2).kind, Growth::Kind::None);
  Append(path, "3,30,300\n# a remark\n4,40,400\n5,5");  // the last line not ended yet
  Growth g = ReadGrowth(path, origin, std::nullopt, 2);
  ASSERT_EQ(g.kind, Growth::Kind::Appended) << g.error;
  EXPECT_EQ(g.points, (std::vector<float>{3, 300, 4, 400}));
  origin = g.origin;
  Append(path, "0,500\n");
  g = ReadGrowth(path, origin, std::nullopt, 4);
  EXPECT_EQ(g.points, (std::vector<float>{5, 500}));
  origin = g.origin;

  // Cut short, then replaced by another file: read again from the start.
  std::ofstream(path, std::ios::trunc) << "9,90,900\n";
  g = ReadGrowth(path, origin, std::nullopt, 5);
  ASSERT_EQ(g.kind, Growth::Kind::Restarted) << g.error;
  EXPECT_EQ(g.points, (std::vector<float>{9, 900}));
  origin = g.origin;
  const std::string other = dir / "new.csv";
  std::ofstream(other) << "7,70,700\n8,80,800\n";
  ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
  g = ReadGrowth(path, origin, std::nullopt, 1);
  ASSERT_EQ(g.kind, Growth::Kind::Restarted);
  EXPECT_EQ(g.points, (std::vector<float>{7, 700, 8, 800}));
  std::remove(path.c_str());
  g = ReadGrowth(path, g.origin, std::nullopt, 2);
  EXPECT_EQ(g.kind, Growth::Kind::Failed);
  EXPECT_EQ(g.error, "No such file or directory");
}

TEST(GrowingFile, TimesAndRowNumbersGoOnFromTheFirstReading) {
  TempDir dir;
  const std::string times = dir / "t.dat";
  std::ofstream(times) << "2026-12-17T14:03:05.250Z 1\n";
  Workspace w;
  Dataset* d = Read(w, times);
  ASSERT_TRUE(d && d->XTime());
  Append(times, "2026-12-17T14:03:07.750Z 2\n2026-12-17 14:04:05.25 3\n");
  Growth g = ReadGrowth(times, *d->ReadFromText(), d->XTime(), 1);
  EXPECT_EQ(g.points, (std::vector<float>{2.5f, 2, 60, 3}));

  const std::string rows = dir / "r.dat";
  std::ofstream(rows) << "5\n6\n";
  Dataset* r = Read(w, rows);
  ASSERT_TRUE(r && r->ReadFromText());
  Append(rows, "7\n");
  g = ReadGrowth(rows, *r->ReadFromText(), std::nullopt, 2);
  EXPECT_EQ(g.points, (std::vector<float>{r->GetPoints()[2] + 1, 7}));  // the row number after the last
}

// What a followed name may turn into: a link to a device or a FIFO is refused at once; a huge
// growth (a sparse 20 GB) and a line that never ends are read a bounded piece a look, never
// twice; a line that ends the data on opening ends it here too.
TEST(GrowingFile, SpecialFilesHugeGrowthAndUnendedLinesAreReadInBoundedPieces) {
  TempDir dir;
  const std::string path = dir / "live.dat";
  std::ofstream(path) << "1 10\n2 20\n";
  Workspace w;
  Dataset* d = Read(w, path);
  ASSERT_TRUE(d && d->ReadFromText());
  const TextOrigin first = *d->ReadFromText();

  for (const char* kind : {"device", "fifo"}) {
    const std::string special = dir / (std::string(kind) + ".dat");
    if (std::string(kind) == "fifo") ASSERT_EQ(mkfifo(special.c_str(), 0600), 0);
    else ASSERT_EQ(symlink("/dev/zero", special.c_str()), 0);
    const Growth g = ReadGrowth(special, first, std::nullopt, 2);
    EXPECT_EQ(g.kind, Growth::Kind::Failed) << kind;
    EXPECT_EQ(g.error, "it is no regular file now (a device or a pipe is not followed)") << kind;
  }

  // 20 GB more, all at once, in a child whose memory is capped: a piece a look.
  ASSERT_EQ(truncate(path.c_str(), 20ll << 30), 0);
  EXPECT_EXIT(
      {
        CapAddressSpace(512u << 20);
        TextOrigin origin = first;
        for (int look = 0; look < 3; ++look) {
          const Growth g = ReadGrowth(path, origin, std::nullopt, 2);
          if (g.kind != Growth::Kind::None || g.origin.scanned != origin.end + (look + 1) * kGrowthPiece) std::exit(1);
          origin = g.origin;
        }
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");

  // A line written for 40 MiB and not ended: each look reads only what is new.
  std::ofstream(path, std::ios::trunc) << "1 10\n2 20\n";
  TextOrigin origin = *Read(w, path)->ReadFromText();
  std::string longLine;
  while (longLine.size() < (40u << 20)) longLine += "3 30 ";
  Append(path, longLine);
  unsigned long long scanned = origin.end;
  for (int look = 0; look < 4; ++look) {
    const Growth g = ReadGrowth(path, origin, std::nullopt, 2);
    EXPECT_EQ(g.kind, Growth::Kind::None);
    EXPECT_EQ(g.origin.scanned, std::min(scanned + kGrowthPiece, origin.end + longLine.size())) << look;
    EXPECT_EQ(g.origin.end, origin.end);
    scanned = g.origin.scanned;
    origin = g.origin;
  }
  // The rows the lines make are those opening the whole file makes of them.
  Append(path, "\n4 40\nnot a row\n5 50\n");
  Growth g = ReadGrowth(path, origin, std::nullopt, 2);
  EXPECT_EQ(g.kind, Growth::Kind::Appended);
  Workspace whole;
  const Dataset* all = Read(whole, path);
  ASSERT_EQ(all->GetPointCount(), 6);
  std::vector<float> expected(all->GetPoints() + 4, all->GetPoints() + 12);
  ASSERT_EQ(g.points.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_TRUE(g.points[i] == expected[i] || (std::isnan(g.points[i]) && std::isnan(expected[i]))) << i;
  // A blank line ends the data (opening makes what follows another dataset): nothing after it.
  Append(path, "6 60\n\n7 70\n");
  g = ReadGrowth(path, g.origin, std::nullopt, 6);
  EXPECT_EQ(g.kind, Growth::Kind::Ended);
  EXPECT_EQ(g.points, (std::vector<float>{6, 60}));
}
