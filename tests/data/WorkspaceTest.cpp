// The workspace: order of arrival, lookup by name, removal, clearing and save options.
#include "data/Workspace.h"

#include <gtest/gtest.h>

using namespace torven;

namespace {
// Fills a workspace with small named datasets and checks what it lists, finds and gives back. Add
// takes ownership and returns a plain pointer, which the tests keep to identify a dataset later;
// that pointer is good as long as the workspace, or whoever received the dataset from Remove,
// holds it.
Dataset* AddReal(Workspace& w, const char* name) {
  return w.Add(std::make_unique<RealDataset>(1, name, ""));
}
}  // namespace

TEST(Workspace, StartsEmptyWithDefaultSaveOptions) {
  Workspace w;
  EXPECT_EQ(w.GetCount(), 0);
  const SaveOptions& o = w.GetSaveOptions();
  EXPECT_EQ(o.m_headerKind, SaveOptions::HEADER_TORVEN);
  EXPECT_EQ(o.m_delimiter, SaveOptions::DELIMIT_SPACE);
  EXPECT_EQ(o.m_format, SaveOptions::FORMAT_EXPONENTIAL);
  EXPECT_EQ(o.m_lineEnd, SaveOptions::LINE_END_DOS);
  // The old entry shows that GetNames replaces the contents of the vector instead of appending to
  // them.
  std::vector<std::string> names{"stale"};
  EXPECT_EQ(w.GetNames(names), 0);
  EXPECT_TRUE(names.empty());
}

TEST(Workspace, SharedNamesFindTheOlderAndListBoth) {
  Workspace w;
  Dataset* older = AddReal(w, "DATA.DAT");
  AddReal(w, "other");
  Dataset* copy = w.Add(older->Clone());
  EXPECT_EQ(w.FindByName("DATA.DAT"), older);
  EXPECT_EQ(w.FindByName("data.dat"), nullptr);  // case-sensitive
  EXPECT_EQ(w.FindByName("missing"), nullptr);
  std::vector<std::string> names;
  EXPECT_EQ(w.GetNames(names), 3);
  EXPECT_EQ(names, (std::vector<std::string>{"DATA.DAT", "other", "DATA.DAT"}));
  // Remove hands ownership back, so older stays alive here while the lookup moves on to the copy.
  std::unique_ptr<Dataset> removed = w.Remove(older);
  EXPECT_EQ(removed.get(), older);
  EXPECT_EQ(w.FindByName("DATA.DAT"), copy);
}

TEST(Workspace, RemoveKeepsOrderAndIgnoresStrangers) {
  Workspace w;
  Dataset* a = AddReal(w, "a");
  Dataset* b = AddReal(w, "b");
  Dataset* c = AddReal(w, "c");
  // Shares its name with b, so removal has to go by address and not by name.
  RealDataset stranger(1, "b", "");
  EXPECT_EQ(w.Remove(&stranger), nullptr);
  EXPECT_EQ(w.Remove(nullptr), nullptr);
  EXPECT_EQ(w.GetCount(), 3);
  // The returned owner is a temporary: b is destroyed at the end of this statement and must not be
  // used afterwards.
  EXPECT_EQ(w.Remove(b).get(), b);
  EXPECT_EQ(w.GetAt(0), a);
  // c moves down from index 2 to close the gap.
  EXPECT_EQ(w.GetAt(1), c);
  w.Remove(a);
  w.Remove(c);
  EXPECT_EQ(w.GetCount(), 0);
}

TEST(Workspace, ClearEmptiesTheListAndKeepsTheSaveOptions) {
  Workspace w;
  // Differs from the default, a space, so a reset by Clear would show.
  w.GetSaveOptions().m_delimiter = SaveOptions::DELIMIT_COMMA;
  AddReal(w, "a");
  AddReal(w, "b");
  w.Clear();
  EXPECT_EQ(w.GetCount(), 0);
  EXPECT_EQ(w.GetSaveOptions().m_delimiter, SaveOptions::DELIMIT_COMMA);
}
