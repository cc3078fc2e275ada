// Session files: datasets and settings read back bit for bit, the documented layout as
// another HDF5 reader sees it, and files that are not sessions.
#include "io/SessionFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

#include "TempDir.h"

using namespace torven;

namespace {

// The points' bits: NaN payloads, −0 and denormals compare as what they are.
std::vector<std::uint32_t> Bits(const float* values, std::size_t n) {
  std::vector<std::uint32_t> bits(n);
  // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
  if (n) std::memcpy(bits.data(), values, n * sizeof(float));
  return bits;
}

// Covers every value of every point, whether the dataset is real or complex, by taking the
// dimension from the dataset.
std::vector<std::uint32_t> Bits(const Dataset& d) {
  return Bits(d.GetPoints(), static_cast<std::size_t>(d.GetPointCount()) * d.GetDimension());
}

// Datasets of every kind a workspace holds: awkward values, a million points, long UTF-8
// names, names HDF5 cannot take as they are, a repeated name, error bars, no points.
std::vector<std::unique_ptr<Dataset>> AwkwardDatasets() {
  // The seed is fixed, so each run writes the same bits and a failure can be repeated.
  std::mt19937 random(17);
  std::vector<std::unique_ptr<Dataset>> made;
  const float special[] = {std::numeric_limits<float>::quiet_NaN(),
                           -std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(),
                           -0.0f,
                           std::numeric_limits<float>::denorm_min(),
                           -1e-40f,
                           std::numeric_limits<float>::max()};
  std::string longName;
  for (int i = 0; i < 60; ++i) longName += "\u00b5\u03b1";  // 240 bytes of µα
  // A slash separates groups in an HDF5 path and "." means the group itself, so neither can be
  // stored as it is; the % checks that a sign used for escaping survives too. Both datasets named
  // "big" must come back, with 1,000,000 points and with none.
  const char* names[] = {"big", "a/b%c", ".", "big", longName.c_str()};
  const int counts[] = {1000000, 37, 5, 0, 3};
  // The index picks the special features: 1 has error bars, 2 is complex, 3 has no points and 4
  // has a time scale.
  for (int k = 0; k < 5; ++k) {
    std::unique_ptr<Dataset> d = k == 2 ? NewDataset<ComplexDataset>(counts[k], names[k], "complex")
                                        : NewDataset<RealDataset>(counts[k], names[k], "header\nline 2");
    float* p = d->GetPoints();
    const std::size_t values = static_cast<std::size_t>(counts[k]) * d->GetDimension();
    for (std::size_t i = 0; i < values; ++i) {
      std::uint32_t bits = random();
      std::memcpy(&p[i], &bits, sizeof bits);  // any bit pattern, signalling NaNs included
      // Every seventh value is a special one, taken in turn: i = 0 gives the first NaN, 7 the
      // second, 49 the largest float, and 56 starts over. The 74 values of dataset 1 are enough to
      // meet all eight.
      if (i % 7 == 0) p[i] = special[i / 7 % 8];
    }
    // One entry a point, hence 37 in each list. The x bars hold −0 and a denormal, which a
    // conversion on the way could quietly turn into plain zero.
    if (k == 1) {
      ErrorBars bars;
      bars.yLow.assign(37, 0.5f);
      bars.yHigh.assign(37, 0.25f);
      bars.xLow.assign(37, -0.0f);
      bars.xHigh.assign(37, 1e-45f);
      d->SetErrors(bars);
    }
    d->SetFile("/data/run " + std::to_string(k) + ".dat");
    // Set on purpose, so that finding it cleared after reading means something.
    d->SetUnsaved(true);
    // −19800 s / 3600 = −5.5 h, an offset that is not a whole number of hours, and the origin has
    // a fraction of a second: rounding either would show.
    if (k == 4) d->SetXTime(TimeScale{1797516185.25, -19800});  // x is time, at UTC-05:30
    made.push_back(std::move(d));
  }
  return made;
}

}  // namespace

TEST(SessionFile, DatasetsAndSettingsComeBackBitForBit) {
  const std::vector<std::unique_ptr<Dataset>> datasets = AwkwardDatasets();
  std::vector<const Dataset*> written;
  // The writer is given bare pointers; the datasets stay owned by the vector above, which must
  // outlive the call and is needed again for the comparison.
  for (const auto& d : datasets) written.push_back(d.get());
  SessionSettings settings;
  // The extremes of a text: beyond ASCII, empty, and 10,000 bytes long.
  settings.texts = {{"title", "U / \u00b5V"}, {"empty", ""}, {"report", std::string(10000, 'r')}};
  settings.numbers = {{"one", {0.1}},
                      {"window", {-1e30, 1e30, std::numeric_limits<double>::denorm_min(), -0.0}},
                      {"many", std::vector<double>(1000, 2.5)}};
  TempDir dir;
  const std::string path = dir / "s.tvs";
  // An empty message means success; comparing the message rather than a code prints the reason
  // when writing fails.
  ASSERT_EQ(WriteSessionFile(path, written, settings).message, "");

  const SessionContent read = ReadSessionFile(path);
  ASSERT_EQ(read.error, "");
  // Datasets are compared by position below, so their number must match first; this also shows
  // that the repeated name and the empty dataset were not dropped.
  ASSERT_EQ(read.datasets.size(), datasets.size());
  for (std::size_t k = 0; k < datasets.size(); ++k) {
    const Dataset& a = *datasets[k];
    const Dataset& b = *read.datasets[k];
    EXPECT_EQ(b.GetName(), a.GetName()) << k;
    EXPECT_EQ(b.GetHeader(), a.GetHeader());
    EXPECT_EQ(b.GetFile(), a.GetFile());
    EXPECT_FALSE(b.IsUnsaved());  // it is in the session
    EXPECT_EQ(b.GetDimension(), a.GetDimension());
    // Only the last dataset has a time scale; for the others this checks that none was made up.
    EXPECT_EQ(b.XTime(), a.XTime()) << k;
    // Compared as bits because NaN never equals NaN, so comparing the floats would fail even on a
    // perfect copy.
    EXPECT_TRUE(Bits(b) == Bits(a)) << a.GetName();
    EXPECT_TRUE(b.Errors() == a.Errors() || a.Errors().Empty()) << k;
    // The x bars are compared again as bits, since −0 == 0 would hide a lost sign. Datasets
    // without bars give two empty lists.
    EXPECT_EQ(Bits(b.Errors().xHigh.data(), b.Errors().xHigh.size()),
              Bits(a.Errors().xHigh.data(), a.Errors().xHigh.size()));
    EXPECT_EQ(Bits(b.Errors().xLow.data(), b.Errors().xLow.size()),
              Bits(a.Errors().xLow.data(), a.Errors().xLow.size()));
  }
  EXPECT_EQ(read.settings, settings);
}

TEST(SessionFile, TheLayoutIsWhatAnotherReaderSees) {
  RealDataset d(3, "U/I", "");
  // Quarters are exact in a float, so Python prints them without stray digits: the values run 0,
  // 0.25 … 1.25, and points[2, 1] is the sixth, 1.25.
  for (int i = 0; i < 6; ++i) d.GetPoints()[i] = static_cast<float>(i) / 4;
  SessionSettings settings;
  settings.texts["title"] = "\u00b5A";
  settings.numbers["aspect"] = {1.5};
  TempDir dir;
  const std::string path = dir / "s.tvs";
  ASSERT_EQ(WriteSessionFile(path, {&d}, settings).message, "");
  // h5py, as a user of the data would read it.
  const std::string script = dir.Write("read.py",
                                       "import h5py, sys\n"
                                       "f = h5py.File(sys.argv[1], 'r')\n"
                                       "g = f['datasets/U%2FI']\n"
                                       "print(f.attrs['format'], g.attrs['name'], g.attrs['columns'],\n"
                                       "      g['points'].shape, g['points'][2, 1], g['points'].dtype,\n"
                                       "      f['settings'].attrs['title'], f['settings'].attrs['aspect'])\n");
  const std::string out = dir / "out.txt";
  // A missing interpreter or h5py, or an exception in the script, gives a status other than 0 and
  // stops the test here.
  ASSERT_EQ(std::system(("/usr/bin/python3 " + script + " " + path + " > " + out).c_str()), 0);
  EXPECT_EQ(ReadFile(out), "Torven session U/I x y (3, 2) 1.25 float32 \u00b5A 1.5\n");
}

TEST(SessionFile, WhatIsNoSessionSaysSoAndAFailedWriteSaysWhy) {
  TempDir dir;
  const std::string text = dir.Write("t.tvs", "1 2\n3 4\n");
  EXPECT_EQ(ReadSessionFile(text).error, "Cannot open " + text + ": not an HDF5 file");
  EXPECT_EQ(ReadSessionFile(dir / "none.tvs").error,
            "Cannot open " + (dir / "none.tvs") + ": No such file or directory");
  // An HDF5 file of other data.
  RealDataset d(1, "A", "");
  const std::string path = dir / "s.tvs";
  ASSERT_EQ(WriteSessionFile(path, {&d}, {}).message, "");
  {
    const std::string bytes = ReadFile(path);
    std::string other = bytes;
    const std::size_t at = other.find("Torven session");
    ASSERT_NE(at, std::string::npos);
    // "Walnut" is as long as "Torven", so no offset in the file moves: it stays a readable HDF5
    // file whose format text alone is wrong, and gets a different reason from the text file above.
    other.replace(at, 6, "Walnut");
    const std::string walnut = dir.Write("w.tvs", other);
    EXPECT_EQ(ReadSessionFile(walnut).error, "Cannot open " + walnut + ": not a Torven session");
    // Cut anywhere, a session is refused with a reason, never read in part.
    for (std::size_t cut = 0; cut < bytes.size(); cut += 97) {
      const std::string part = dir.Write("cut.tvs", bytes.substr(0, cut));
      const SessionContent content = ReadSessionFile(part);
      EXPECT_FALSE(content.error.empty()) << cut;
      EXPECT_TRUE(content.datasets.empty());
    }
  }
  // Into a folder that is not there: the message says why.
  const WriteResult failed = WriteSessionFile(dir / "no/s.tvs", {&d}, {});
  EXPECT_EQ(failed.code, WriteCode::Failed);
  EXPECT_NE(failed.message.find(dir / "no/s.tvs"), std::string::npos) << failed.message;
}

// A session is one file: what would read other files (external storage, an external link, a
// virtual dataset; /etc/passwd or a FIFO alike) is refused with the reason, as is a time origin
// beyond the years the labels write. Made with h5py, as anyone could make them.
TEST(SessionFile, WhatReachesOtherFilesOrBeyondTheCalendarIsRefused) {
  TempDir dir;
  RealDataset d(2, "A", "");
  for (int i = 0; i < 4; ++i) d.GetPoints()[i] = static_cast<float>(i);
  const std::string good = dir / "good.tvs";
  ASSERT_EQ(WriteSessionFile(good, {&d}, {}).message, "");
  // A reader that opened this FIFO would wait for a writer for ever, so the case passes only if
  // the file is refused before its storage is touched.
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  // Each run copies the good session and changes one thing in it, so the refusal can only come
  // from that change. The external storage declares 16 bytes, just what 2 × 2 floats need, and the
  // external link and the virtual dataset lead to real points in the good file: the targets would
  // fit, and the reaching out is what is refused. The soft link stays inside its own file and is
  // refused all the same.
  const std::string script = dir.Write("make.py", R"(import h5py, shutil, sys
good, out, kind, fifo = sys.argv[1:5]
shutil.copy(good, out)
f = h5py.File(out, 'r+')
g = f['datasets/A']
if kind == 'external':
    del g['points']
    g.create_dataset('points', shape=(2, 2), dtype='f4', external=[('/etc/passwd', 0, 16)])
elif kind == 'fifo':
    del g['points']
    g.create_dataset('points', shape=(2, 2), dtype='f4', external=[(fifo, 0, 16)])
elif kind == 'link':
    del g['points']
    g['points'] = h5py.ExternalLink(good, '/datasets/A/points')
elif kind == 'soft':
    g['errors'] = h5py.SoftLink('/datasets/A')
elif kind == 'virtual':
    del g['points']
    layout = h5py.VirtualLayout(shape=(2, 2), dtype='f4')
    layout[:] = h5py.VirtualSource(good, '/datasets/A/points', shape=(2, 2))
    g.create_virtual_dataset('points', layout)
elif kind == 'origin':
    g.attrs['time_origin'] = 1e308
f.close()
)");
  // The ending shared by the five link and storage cases; the time origin is a bad value, not a
  // reach outside, and has a reason of its own.
  const std::string reason = ": a session is one self-contained file";
  const std::pair<const char*, std::string> cases[] = {
      {"external", "the points of A are kept in another file (external storage)" + reason},
      {"fifo", "the points of A are kept in another file (external storage)" + reason},
      {"link", "the points of A is a link to another file" + reason},
      {"soft", "the error bars of A is a link to another name" + reason},
      {"virtual", "the points of A are a virtual dataset of other files" + reason},
      {"origin", "the time origin of A lies outside the years 1 to 9999"},
  };
  for (const auto& [kind, why] : cases) {
    const std::string path = dir / (std::string(kind) + ".tvs");
    // The arguments follow the order the script unpacks: good, out, kind, fifo.
    ASSERT_EQ(std::system(("/usr/bin/python3 " + script + " " + good + " " + path + " " + kind + " " + (dir / "fifo"))
                              .c_str()),
              0)
        << kind;
    const SessionContent content = ReadSessionFile(path);
    // The whole message is compared, so it must name the file, the dataset and the part at fault.
    EXPECT_EQ(content.error, "Cannot open " + path + ": " + why) << kind;
    EXPECT_TRUE(content.datasets.empty()) << kind;
  }
  // The control: the unchanged session still opens, so the refusals above are not due to the file
  // they were made from.
  EXPECT_EQ(ReadSessionFile(good).error, "");
}
