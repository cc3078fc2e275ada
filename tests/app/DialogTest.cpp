// Dialog logic on scripted controls: what each dialog shows and what it reads back.
#include "app/Dialog.h"

#include <gtest/gtest.h>

#include "ScriptedServices.h"
#include "data/SaveOptions.h"
#include "plot/Grid.h"

TEST(Dialog, TemplatesHaveTheirCaptionsAndControls) {
  struct Case {
    const char* name;
    const char* caption;
    std::vector<int> ids;
  } cases[] = {
      {"InputDialog", "Input", {130, 1, 2, 131}},
      {"PickDataDialog", "Dataset List", {132, 1, 2}},
      {"GridDialog", "Grid Specifications", {134, 135, 1, 2, 133}},
      {"HeaderDialog", "View/Edit Dataset Header", {141, 140, 1, 2}},
      {"SaveOptionsDialog", "Save Options", {170, 171, 181, 172, 173, 174, 175, 176, 177, 178, 179, 180, 1, 2}},
      {"VerifyDialog", "Verify", {1, 161, 2, 160}},
      {"AboutBox", "About TORVEN", {190, 1}},
  };
  for (const Case& c : cases) {
    const DialogTemplate& t = FindDialogTemplate(c.name);
    EXPECT_STREQ(t.caption, c.caption);
    std::vector<int> ids;
    for (const ControlTemplate& control : t.controls)
      if (control.id != -1) ids.push_back(control.id);
    EXPECT_EQ(ids, c.ids) << c.name;
  }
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
