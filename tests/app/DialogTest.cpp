// Dialog logic on scripted controls: what each dialog shows and what it reads back.
#include "app/Dialog.h"

#include <gtest/gtest.h>

#include "ScriptedServices.h"
#include "data/SaveOptions.h"
#include "plot/Grid.h"

#include <memory>
#include <set>

namespace {
// Controls that note every id the logic reaches.
struct TouchedControls : DialogControls {
  void SetText(int id, const std::string&) override { ids.insert(id); }
  std::string GetText(int id) override { return ids.insert(id), ""; }
  void SetCheck(int id, bool) override { ids.insert(id); }
  bool IsChecked(int id) override { return ids.insert(id), false; }
  bool IsModified(int id) override { return ids.insert(id), true; }
  void AddString(int id, const std::string&) override { ids.insert(id); }
  int GetCurSel(int id) override { return ids.insert(id), 0; }
  void SetFocus(int id) override { ids.insert(id); }
  std::set<int> ids;
};
}  // namespace

TEST(Dialog, EveryControlTheLogicUsesIsInItsTemplate) {
  CGrid* grid = new CCartesianGrid;
  CSaveOptions options;
  std::vector<std::unique_ptr<CDialogLogic>> dialogs;
  dialogs.push_back(std::make_unique<CInputDialog>("prompt"));
  dialogs.push_back(std::make_unique<CPickDataDialog>(std::vector<std::string>{"A", "B"}));
  dialogs.push_back(std::make_unique<CGridDialog>(grid));
  dialogs.push_back(std::make_unique<CHeaderDialog>());
  dialogs.push_back(std::make_unique<CSaveOptionsDialog>(&options));
  dialogs.push_back(std::make_unique<CVerifyDialog>("question"));
  dialogs.push_back(std::make_unique<CAboutDialog>("/run/socket"));
  std::set<int> kinds;
  for (const auto& dialog : dialogs) {
    const DialogTemplate& t = dialog->Template();
    EXPECT_TRUE(kinds.insert(static_cast<int>(t.kind)).second) << t.name;  // one template each
    EXPECT_EQ(&FindDialogTemplate(t.kind), &t);
    std::set<int> inTemplate;
    for (const ControlTemplate& c : t.controls) inTemplate.insert(c.id);
    EXPECT_TRUE(inTemplate.count(IDOK)) << t.name;  // every dialog can be confirmed
    TouchedControls controls;
    dialog->OnInitDialog(controls);
    dialog->OnOK(controls);
    EXPECT_FALSE(controls.ids.empty() && t.kind != DialogKind::About && t.kind != DialogKind::Verify)
        << t.name;
    for (int id : controls.ids) EXPECT_TRUE(inTemplate.count(id)) << t.name << " uses " << id;
  }
  delete grid;
  // The captions users see.
  EXPECT_STREQ(FindDialogTemplate(DialogKind::Grid).caption, "Grid Specifications");
  EXPECT_STREQ(FindDialogTemplate(DialogKind::Header).caption, "View/Edit Dataset Header");
  EXPECT_STREQ(FindDialogTemplate(DialogKind::About).caption, "About TORVEN");
}

TEST(Dialog, InputShowsThePromptAndReadsTheFirstLine) {
  CInputDialog input("Current aspect ratio = 1.00\nEnter desired ratio:");
  FakeControls controls;
  input.OnInitDialog(controls);
  EXPECT_EQ(controls.GetText(131), "Current aspect ratio = 1.00\nEnter desired ratio:");
  EXPECT_EQ(controls.m_focus, 130);
  controls.Type(130, "2.5\nsecond line");
  EXPECT_EQ(input.OnOK(controls), IDOK);
  EXPECT_EQ(input.Answer(), "2.5");
  controls.Type(130, "");
  input.OnOK(controls);
  EXPECT_EQ(input.Answer(), "");
  controls.Type(130, std::string(300, '7'));
  input.OnOK(controls);
  EXPECT_EQ(input.Answer(), std::string(300, '7'));
}

TEST(Dialog, PickListsEveryNameAndGivesTheSelection) {
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) names.push_back("D" + std::to_string(i));
  CPickDataDialog pick(names);
  FakeControls controls;
  pick.OnInitDialog(controls);
  EXPECT_EQ(controls.m_lists[132].size(), 40u);
  pick.OnOK(controls);
  EXPECT_EQ(pick.Selection(), -1);
  controls.m_selection[132] = 35;
  pick.OnOK(controls);
  EXPECT_EQ(pick.Selection(), 35);
}

TEST(Dialog, GridShowsAndAppliesTicksAndLines) {
  CCartesianGrid grid;
  CGridDialog dialog(&grid);
  FakeControls controls;
  dialog.OnInitDialog(controls);
  EXPECT_TRUE(controls.IsChecked(133));
  EXPECT_EQ(controls.GetText(134), " 10");
  controls.SetCheck(133, false);
  controls.Type(134, "0");
  controls.Type(135, "5");
  dialog.OnOK(controls);
  EXPECT_FALSE(grid.HasLines());  // applied even though the counts are not
  int nx, ny;
  grid.GetTicks(nx, ny);
  EXPECT_EQ(nx, 10);
  EXPECT_EQ(ny, 10);
  controls.Type(134, " 12abc");
  controls.Type(135, "+4");
  controls.SetCheck(133, true);
  dialog.OnOK(controls);
  grid.GetTicks(nx, ny);
  EXPECT_EQ(nx, 12);
  EXPECT_EQ(ny, 4);
  EXPECT_TRUE(grid.HasLines());
}

TEST(Dialog, HeaderGivesBackOnlyWhatWasChanged) {
  CHeaderDialog header;
  header.m_name = "NAME";
  header.SetHeaderText("one\ntwo\n");
  EXPECT_EQ(header.m_text, "one\r\ntwo\r\n");
  FakeControls controls;
  header.OnInitDialog(controls);
  EXPECT_EQ(controls.GetText(141), "one\r\ntwo\r\n");
  controls.Type(140, std::string(300, 'n'));
  header.OnOK(controls);
  EXPECT_TRUE(header.m_bNameModified);
  EXPECT_FALSE(header.m_bTextModified);
  EXPECT_EQ(header.GetName().size(), 254u);
  EXPECT_EQ(header.GetHeaderText(), "one\ntwo\n");
  // A name cut at its field's size keeps whole UTF-8 characters.
  std::string accented = "a";
  for (int i = 0; i < 150; ++i) accented += "\xC3\xA9";  // é, two bytes each
  controls.Type(140, accented);
  header.OnOK(controls);
  EXPECT_EQ(header.GetName().size(), 253u);
  EXPECT_EQ(header.GetName().back(), '\xA9');
  header.SetHeaderText(std::string(5000, '\n'));
  EXPECT_EQ(header.m_text.size(), 8191u);  // copying stops once 8191 characters are stored
  EXPECT_EQ(header.GetHeaderText().size(), 4095u);
}

TEST(Dialog, SaveOptionsOnARecord) {
  CSaveOptions options;
  options.m_nDelimiter = CSaveOptions::DELIMIT_COMMA;
  options.m_strUserHeader = "mine";
  CSaveOptionsDialog dialog(&options);
  FakeControls controls;
  dialog.OnInitDialog(controls);
  EXPECT_TRUE(controls.IsChecked(170));
  EXPECT_TRUE(controls.IsChecked(175));
  EXPECT_FALSE(controls.IsChecked(173));
  EXPECT_TRUE(controls.IsChecked(179));
  EXPECT_EQ(controls.GetText(181), "mine");
  controls.SetCheck(170, false);
  controls.SetCheck(171, true);
  controls.SetCheck(179, false);  // a group with none selected keeps its field
  controls.Type(181, "Run 7");
  dialog.OnOK(controls);
  EXPECT_EQ(options.m_nHeader, CSaveOptions::HEADER_USER);
  EXPECT_EQ(options.m_nLineEnd, CSaveOptions::LINE_END_DOS);
  EXPECT_EQ(options.m_strUserHeader, "Run 7");
}

TEST(Dialog, VerifyAsksWithTheFocusOnNo) {
  CVerifyDialog verify("Save only data in window domain?");
  FakeControls controls;
  verify.OnInitDialog(controls);
  EXPECT_EQ(controls.GetText(160), "Save only data in window domain?");
  EXPECT_EQ(controls.m_focus, IDNO);
  EXPECT_EQ(verify.OnButton(IDNO, controls), IDNO);
}

TEST(Dialog, AboutShowsWherePartnersConnect) {
  FakeControls controls;
  CAboutDialog("/run/user/1000/torven-42.sock").OnInitDialog(controls);
  EXPECT_EQ(controls.GetText(190), "Partner programs connect at /run/user/1000/torven-42.sock");
  CAboutDialog().OnInitDialog(controls);
  EXPECT_EQ(controls.GetText(190), "");
}
