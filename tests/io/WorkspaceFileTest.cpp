// Workspace files: datasets from shared value arrays, plot entries, codes by position, and
// the files Torven writes.
#include "io/WorkspaceFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "AddressSpaceCap.h"
#include "TempDir.h"
#include "WorkspaceDescription.h"

using namespace torven;

namespace {

using Record = WorkspaceFile::Record;

std::vector<float> Points(const Dataset* d) {
  return std::vector<float>(d->GetPoints(),
                            d->GetPoints() + d->GetPointCount() * d->GetDimension());
}

class WorkspaceFileTest : public ::testing::Test {
 protected:
  int Load(const WorkspaceFile& d) { return LoadBytes(EncodeWorkspaceFile(d)); }
  int LoadBytes(std::string_view bytes) {
    return LoadWorkspaceFile(m_workspace, m_dir.Write("w.tvw", bytes), m_image, &m_byRecord);
  }
  TempDir m_dir;
  std::vector<Dataset*> m_byRecord;
  Workspace m_workspace;
  WorkspaceFile m_image;
};

// One real record, one complex record over the same values, two plot entries.
WorkspaceFile Mixed() {
  WorkspaceFile d;
  d.m_text = "two datasets";
  d.m_records = {Record{1, 0, 3, "REAL", "a real one\n"}, Record{1, 1, 2, "CPLX", ""}};
  d.m_plotEntries = {{1, 'p'}, {2, 'S'}};
  d.m_x = {1, 2, 3, 4};
  d.m_y = {10, 20, 30, 40};
  return d;
}

}  // namespace

TEST_F(WorkspaceFileTest, RealAndComplexRecordsTakeTheirValuesFromXAndY) {
  ASSERT_EQ(Load(Mixed()), WORKSPACE_FILE_READ);
  ASSERT_EQ(m_workspace.GetCount(), 2);
  const Dataset* real = m_workspace.GetAt(0);
  EXPECT_EQ(real->GetName(), "REAL");
  EXPECT_EQ(real->GetHeader(), "a real one\n");
  EXPECT_EQ(Points(real), (std::vector<float>{1, 10, 2, 20, 3, 30}));
  EXPECT_EQ(real->GetExtrema()[1], 3.0f);
  const Dataset* complex = m_workspace.GetAt(1);
  EXPECT_EQ(complex->GetDimension(), 3);
  EXPECT_EQ(Points(complex), (std::vector<float>{1, 10, 20, 2, 30, 40}));
  EXPECT_EQ(m_image.m_text, "two datasets");
  ASSERT_EQ(m_image.m_plotEntries.size(), 2u);
  EXPECT_EQ(m_image.m_plotEntries[0].symbol, 'p');
  EXPECT_EQ(*m_image.GetEntryName(m_image.m_plotEntries[1]), "CPLX");
}

TEST_F(WorkspaceFileTest, SharedRunsUnknownKindsAndRepeatedNames) {
  WorkspaceFile d;
  d.m_records = {Record{2, 0, 2, "A", ""}, Record{1, 2, 3, "SKIPPED", ""},
               Record{2, 0, 2, "OLD", ""}};
  d.m_plotEntries = {{3, 'l'}, {0, 'l'}, {4, 'p'}};
  d.m_x = {1, 2, 3};
  d.m_y = {4, 5, 6};
  m_workspace.Add(std::make_unique<RealDataset>(1, "OLD", ""));
  ASSERT_EQ(Load(d), WORKSPACE_FILE_READ);
  ASSERT_EQ(m_workspace.GetCount(), 3);
  EXPECT_EQ(Points(m_workspace.GetAt(1)), (std::vector<float>{2, 5, 3, 6}));
  EXPECT_EQ(Points(m_workspace.GetAt(2)), Points(m_workspace.GetAt(1)));
  // The entry names the file's "OLD", and the first dataset of that name is the older one:
  // entries are matched to what each record made, by position.
  const std::string* name = m_image.GetEntryName(m_image.m_plotEntries[0]);
  ASSERT_TRUE(name);
  EXPECT_EQ(m_workspace.FindByName(*name), m_workspace.GetAt(0));
  EXPECT_EQ(m_byRecord, (std::vector<Dataset*>{m_workspace.GetAt(1), nullptr,
                                                m_workspace.GetAt(2)}));
  EXPECT_EQ(m_image.GetEntryName(m_image.m_plotEntries[1]), nullptr);  // outside 1 … N
  EXPECT_EQ(m_image.GetEntryName(m_image.m_plotEntries[2]), nullptr);
}

TEST_F(WorkspaceFileTest, EmptyFileAndSignatureAndFieldCuts) {
  WorkspaceFile empty;
  EXPECT_EQ(Load(empty), WORKSPACE_FILE_READ);
  EXPECT_EQ(m_workspace.GetCount(), 0);

  WorkspaceFile d = Mixed();
  d.m_signature = "My own words, then TORVEN_WORKSPACE";
  EXPECT_EQ(Load(d), WORKSPACE_FILE_READ);
  d.m_signature = std::string(50, 'x') + "TORVEN_WORKSPACE";  // beyond the first 63 bytes
  EXPECT_EQ(Load(d), WORKSPACE_FILE_NO_SIGNATURE);
  d.m_signature = "torven_workspace";
  EXPECT_EQ(Load(d), WORKSPACE_FILE_NO_SIGNATURE);

  Workspace fresh;
  d = Mixed();
  d.m_records[0].name = std::string(30, 'N');
  d.m_records[0].header = std::string(5000, 'h');
  ASSERT_EQ(LoadWorkspaceFile(fresh, m_dir.Write("c.tvw", EncodeWorkspaceFile(d)), m_image), 0);
  EXPECT_EQ(fresh.GetAt(0)->GetName(), std::string(24, 'N'));
  EXPECT_EQ(fresh.GetAt(0)->GetHeader(), std::string(4095, 'h'));
}

TEST_F(WorkspaceFileTest, InconsistentContentsAddNothing) {
  auto withRecord = [](Record r) {
    WorkspaceFile d;
    d.m_records = {Record{1, 0, 1, "GOOD", ""}, r};
    d.m_x = {1, 2, 3, 4};
    d.m_y = {5, 6, 7, 8};
    return d;
  };
  for (const WorkspaceFile& d :
       {withRecord({4, 0, 2, "PAST X", ""}), withRecord({3, 1, 2, "PAST Y", ""}),
        withRecord({0, 0, 1, "S ZERO", ""}), withRecord({1, 0, -1, "N NEGATIVE", ""})}) {
    EXPECT_EQ(Load(d), WORKSPACE_FILE_INCONSISTENT) << d.m_records[1].name;
  }
  EXPECT_EQ(Load(withRecord({4, 1, 1, "PAIR PAST Y", ""})), WORKSPACE_FILE_INCONSISTENT);
  EXPECT_EQ(Load(withRecord({3, 1, 1, "LAST PAIR", ""})), WORKSPACE_FILE_READ);
  EXPECT_EQ(Load(withRecord({99, 7, 50, "UNKNOWN KIND", ""})), WORKSPACE_FILE_READ);

  // Negative counts in the header.
  std::string bytes = EncodeWorkspaceFile(withRecord({1, 0, 1, "B", ""}));
  bytes[66] = '\xff', bytes[67] = '\xff';  // V = -1
  EXPECT_EQ(LoadBytes(bytes), WORKSPACE_FILE_INCONSISTENT);
  EXPECT_EQ(m_workspace.GetCount(), 3);  // from the two files that were read only
}

TEST_F(WorkspaceFileTest, FilesThatCannotBeOpened) {
  EXPECT_EQ(LoadWorkspaceFile(m_workspace, m_dir / "missing.tvw", m_image),
            WORKSPACE_FILE_CANNOT_OPEN);
  EXPECT_EQ(LoadWorkspaceFile(m_workspace, m_dir.path().string(), m_image),
            WORKSPACE_FILE_CANNOT_OPEN);
  // A pipe without a writer is refused at once, not waited for.
  const std::string pipe = m_dir / "pipe.tvw";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_EQ(LoadWorkspaceFile(m_workspace, pipe, m_image), WORKSPACE_FILE_CANNOT_OPEN);
}

TEST_F(WorkspaceFileTest, FileCutAtEveryOffsetGivesTheCodeOfThatPosition) {
  const WorkspaceFile d = Mixed();
  const std::string bytes = EncodeWorkspaceFile(d);
  const std::size_t records = WORKSPACE_HEADER_SIZE + 2 * WORKSPACE_RECORD_SIZE;
  const std::size_t entries = records + 2 * WORKSPACE_ENTRY_SIZE;
  const std::size_t xEnd = entries + 4 * 4;
  ASSERT_EQ(bytes.size(), xEnd + 4 * 4);
  auto expected = [&](std::size_t cut) {
    if (cut == bytes.size()) return WORKSPACE_FILE_READ;
    if (cut < 16) return WORKSPACE_FILE_NO_SIGNATURE;  // the signature itself is cut
    if (cut < 4164) return WORKSPACE_FILE_SHORT_HEADER;
    if (cut < records) return WORKSPACE_FILE_SHORT_RECORD;
    if (cut < entries) return WORKSPACE_FILE_SHORT_ENTRY;
    if (cut < xEnd) return WORKSPACE_FILE_SHORT_X;
    return WORKSPACE_FILE_SHORT_Y;
  };
  int mismatches = 0;
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    Workspace w;
    int code = LoadWorkspaceFile(w, m_dir.Write("cut.tvw", bytes.substr(0, cut)), m_image);
    if (code != expected(cut) || (code != 0 && w.GetCount() != 0)) {
      ADD_FAILURE() << "cut at " << cut << ": code " << code << ", expected " << expected(cut);
      if (++mismatches > 5) break;
    }
  }
}

TEST_F(WorkspaceFileTest, ShortFieldsBeforeTheRecordsAreFoundByTheNextTest) {
  WorkspaceFile d;  // no records: the next test after the header is a plot entry or X
  d.m_plotEntries = {{1, 'l'}};
  d.m_x = {1};
  const std::string bytes = EncodeWorkspaceFile(d);
  // P itself cut: it counts as no entries, and X finds the failure.
  EXPECT_EQ(LoadBytes(bytes.substr(0, 4165)), WORKSPACE_FILE_SHORT_X);
  // P read, the unused fields after it cut: the plot entry finds it.
  EXPECT_EQ(LoadBytes(bytes.substr(0, 4200)), WORKSPACE_FILE_SHORT_ENTRY);
}

TEST_F(WorkspaceFileTest, TheExampleIsItsDescriptionAndHoldsTwoRealAndOneComplexDataset) {
  const std::string examples = std::string(TORVEN_SOURCE_DIR) + "/examples/";
  WorkspaceFile d;
  std::string error;
  ASSERT_TRUE(ParseWorkspaceDescription(ReadFile(examples + "workspace.txt"), d, error)) << error;
  EXPECT_EQ(EncodeWorkspaceFile(d), ReadFile(examples + "workspace.tvw"));
  ASSERT_EQ(LoadWorkspaceFile(m_workspace, examples + "workspace.tvw", m_image), 0);
  ASSERT_EQ(m_workspace.GetCount(), 3);
  EXPECT_EQ(m_workspace.GetAt(0)->GetDimension(), 2);
  EXPECT_EQ(m_workspace.GetAt(1)->GetDimension(), 2);
  EXPECT_EQ(m_workspace.GetAt(2)->GetDimension(), 3);
  EXPECT_EQ(m_workspace.GetAt(2)->GetExtrema()[1], 2.5f);
  EXPECT_EQ(m_image.m_plotEntries.size(), 3u);
}

TEST(WorkspaceFileDeathTest, RecordsSharingValuesBeyondMemoryAreRefusedWhole) {
  // 5000 records over the same 32767 values ask for 1.3 GB from a 21 MB file; with 1 GiB of
  // address space left the file is refused before a dataset is made, and the workspace keeps
  // what it held.
  TempDir dir;
  WorkspaceFile d;
  d.m_x.assign(32767, 1.0f);
  d.m_y.assign(32767, 2.0f);
  d.m_records.assign(5000, Record{1, 0, 32767, "SAME", ""});
  const std::string path = dir.Write("same.tvw", EncodeWorkspaceFile(d));
  auto load = [&] {
    CapAddressSpace(std::size_t(1) << 30);
    Workspace workspace;
    workspace.Add(std::make_unique<RealDataset>(1, "KEPT", ""));
    WorkspaceFile image;
    const int code = LoadWorkspaceFile(workspace, path, image);
    std::exit(code == WORKSPACE_FILE_NO_MEMORY && workspace.GetCount() == 1 ? 0 : 3);
  };
  EXPECT_EXIT(load(), ::testing::ExitedWithCode(0), "");
}
