// Reading HDF5 arrays: listing, choosing, columns, and files that are not what they say.
#include "io/Hdf5Import.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <hdf5.h>

#include <cmath>
#include <vector>

#include "Hdf5TestFile.h"
#include "ImportSupport.h"
#include "AddressSpaceCap.h"
#include "TempDir.h"

using namespace torven;

namespace {

// Copies the points out as one flat run of x, y pairs, two floats a point, so row i stands at 2i
// and 2i + 1; it therefore suits only datasets of two values a point.
std::vector<float> Points(const Dataset* d) {
  return std::vector<float>(d->GetPoints(), d->GetPoints() + 2 * d->GetPointCount());
}

}  // namespace

TEST(Hdf5Import, ListsTheNumericArraysOfOneOrTwoDimensions) {
  TempDir dir;
  std::vector<Hdf5Array> arrays;
  std::string error;
  // The order is checked as well as the choice: /time is written first by MakeHdf5File but listed
  // last, so the list follows the paths, not the order of creation.
  ASSERT_TRUE(ListHdf5Arrays(MakeHdf5File(dir), arrays, &error)) << error;
  ASSERT_EQ(arrays.size(), 3u);
  EXPECT_EQ(arrays[0].path, "/g/pair");
  EXPECT_EQ(arrays[0].rows, 3);
  EXPECT_EQ(arrays[0].columns, 2);
  EXPECT_EQ(arrays[1].path, "/g/sub/table");
  EXPECT_EQ(arrays[1].columns, 3);
  EXPECT_EQ(arrays[2].path, "/time");
  // An array of one dimension counts as one column.
  EXPECT_EQ(arrays[2].columns, 1);
  // The ending decides, whatever its case; "h5" at the start of a name does not count.
  EXPECT_TRUE(IsHdf5Name("a/RUN.H5") && IsHdf5Name("x.hdf5") && !IsHdf5Name("h5.dat"));
}

// An answer is a path and then column numbers, the first for x and each later one for the y of a
// dataset of its own. Column 0 stands for the row number, counted from 1. With no numbers, a
// single column gets row numbers as x and two columns are taken as x and y.
TEST(Hdf5Import, ChosenColumnsBecomeDatasets) {
  TempDir dir;
  const std::string path = MakeHdf5File(dir);
  struct Case {
    std::string answer;
    std::vector<std::vector<float>> datasets;
    // Values that are NaN in the rows read: /g/pair has one, in its second row (3, NaN).
    long long missing;
  } cases[] = {
      {"/time", {{1, 0.5f, 2, 1.5f, 3, 2.5f}}, 0},
      {"/g/pair", {{1, 2, 3, NAN, 5, 6}}, 1},
      {"/g/sub/table 3 1", {{100, 1, 200, 2, 300, 3, 400, 4}}, 0},
      {"/g/sub/table 1 2 3", {{1, 10, 2, 20, 3, 30, 4, 40}, {1, 100, 2, 200, 3, 300, 4, 400}}, 0},
      {"/g/sub/table 0 2", {{1, 10, 2, 20, 3, 30, 4, 40}}, 0},
  };
  for (const Case& c : cases) {
    Workspace workspace;
    const ImportResult r = ImportHdf5File(workspace, path, [&](const std::vector<Hdf5Array>& a) {
      return ParseArrayChoice(c.answer, a);
    });
    // The count must hold before the loop below and made[0] index into the list.
    ASSERT_EQ(r.made.size(), c.datasets.size()) << c.answer << " " << r.message;
    for (std::size_t i = 0; i < r.made.size(); ++i) {
      const std::vector<float> got = Points(r.made[i]);
      ASSERT_EQ(got.size(), c.datasets[i].size()) << c.answer;
      // NaN equals nothing, itself included, so an expected NaN is matched by kind and everything
      // else exactly.
      for (std::size_t j = 0; j < got.size(); ++j)
        EXPECT_TRUE(std::isnan(c.datasets[i][j]) ? std::isnan(got[j]) : got[j] == c.datasets[i][j])
            << c.answer << " " << j;
    }
    EXPECT_EQ(r.missing, c.missing) << c.answer;
    // The header is the path alone. For "/time" there is no space, find gives npos and substr
    // keeps the whole answer.
    EXPECT_EQ(r.made[0]->GetHeader(), c.answer.substr(0, c.answer.find(' ')) + "\n");
  }
  Workspace workspace;
  // The name given last stands in for the path in the dataset's name, and with two y columns the
  // column number tells them apart: made[1] is y from column 3.
  const ImportResult two = ImportHdf5File(
      workspace, path, [](const auto& a) { return ParseArrayChoice("/g/sub/table 1 2 3", a); },
      "RUN.H5");
  EXPECT_EQ(two.made[1]->GetName(), "RUN.H5: /g/sub/table column 3");
}

TEST(Hdf5Import, RefusalsSayWhy) {
  TempDir dir;
  const std::string path = MakeHdf5File(dir);
  struct Case {
    std::string answer;
    std::string reason;
  } cases[] = {
      {"", "no array or columns were chosen"},  // more than one array: the path is needed
      {"/nothing 1", "no array or columns were chosen"},
      {"/g/sub/table 4", "/g/sub/table has columns 1 to 3 (0 first for the row number as x)"},
      {"/g/sub/table", "no array or columns were chosen"},
  };
  // One workspace serves all the refusals, so the count of 0 at the end shows that none of them
  // left a dataset behind.
  Workspace workspace;
  for (const Case& c : cases) {
    const ImportResult r = ImportHdf5File(workspace, path, [&](const auto& a) {
      return ParseArrayChoice(c.answer, a);
    });
    EXPECT_EQ(r.code, ImportCode::NothingChosen) << c.answer;
    EXPECT_EQ(r.message, c.reason) << c.answer;
  }
  const std::string text = dir.Write("fake.h5", "1 2\n3 4\n");
  // No chooser is passed here or below: these files are refused before there is any array to
  // choose from.
  ImportResult r = ImportHdf5File(workspace, text, {});
  EXPECT_EQ(r.code, ImportCode::NoFirstLine);
  EXPECT_EQ(r.message, "it is no HDF5 file");
  r = ImportHdf5File(workspace, dir / "missing.h5", {});
  EXPECT_EQ(r.code, ImportCode::CannotOpen);
  EXPECT_EQ(r.message, "No such file or directory");
  const std::string pipe = dir / "pipe.h5";  // refused at once, not waited for
  // Opening a FIFO to read normally waits for a writer, and none ever comes here, so a reader that
  // did not check first would hang the test.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  r = ImportHdf5File(workspace, pipe, {});
  EXPECT_EQ(r.code, ImportCode::CannotOpen);
  EXPECT_EQ(r.message, "an HDF5 file must be a regular file");
  EXPECT_EQ(workspace.GetCount(), 0);
}

TEST(Hdf5ImportDeathTest, ADeclaredSizeBeyondMemoryIsRefusedBeforeReading) {
  // A file of a few kilobytes declaring 300 million rows of two columns (chunked, nothing
  // written: every value is the fill value); with 1 GiB of address space left it is refused
  // with the usual message's code, not read.
  TempDir dir;
  const std::string path = dir / "huge.h5";
  hid_t file = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
  // 300,000,000 rows × 2 columns × 4 bytes is 2.4 GB, well over the 1 GiB allowed below.
  const hsize_t dims[2] = {300000000, 2}, chunk[2] = {65536, 2};
  hid_t space = H5Screate_simple(2, dims, nullptr);
  hid_t properties = H5Pcreate(H5P_DATASET_CREATE);
  H5Pset_chunk(properties, 2, chunk);
  H5Dclose(H5Dcreate2(file, "/big", H5T_NATIVE_FLOAT, space, H5P_DEFAULT, properties, H5P_DEFAULT));
  H5Pclose(properties);
  H5Sclose(space);
  H5Fclose(file);
  // Guards the premise: the file itself must be small, so that only the declared size can cause
  // the refusal.
  ASSERT_LT(std::filesystem::file_size(path), 100000u);
  // Runs in the child process of the death test, so the cap on memory never reaches the other
  // tests. The verdict leaves as the exit code, 0 for the expected refusal with nothing added and
  // 3 for anything else.
  auto load = [&] {
    CapAddressSpace(std::size_t(1) << 30);
    Workspace workspace;
    const ImportResult r = ImportHdf5File(workspace, path, [](const auto& a) {
      return ParseArrayChoice("/big 1 2", a);
    });
    std::exit(r.code == ImportCode::NoMemory && workspace.GetCount() == 0 ? 0 : 3);
  };
  EXPECT_EXIT(load(), ::testing::ExitedWithCode(0), "");
}
