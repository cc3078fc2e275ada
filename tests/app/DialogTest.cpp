// Dialog logic on scripted controls: what each dialog shows and what it reads back.
#include "app/Dialog.h"
#include "app/ExportDialog.h"
#include "app/ImportDialog.h"

#include <gtest/gtest.h>

#include "ScriptedServices.h"
#include "data/SaveOptions.h"
#include "plot/Grid.h"

#include <memory>
#include <set>

using namespace torven;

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
  CSaveOptions options;
  std::vector<std::unique_ptr<CDialogLogic>> dialogs;
  dialogs.push_back(std::make_unique<CInputDialog>("prompt"));
  dialogs.push_back(std::make_unique<CPickDataDialog>(std::vector<std::string>{"A", "B"}));
  dialogs.push_back(std::make_unique<CGridDialog>(GridSettings{}));
  dialogs.push_back(std::make_unique<CHeaderDialog>());
  dialogs.push_back(std::make_unique<CSaveOptionsDialog>(&options));
  dialogs.push_back(std::make_unique<CVerifyDialog>("question"));
  dialogs.push_back(std::make_unique<CAboutDialog>("/run/socket"));
  dialogs.push_back(std::make_unique<CImportDialog>("f.csv", DataFilePreview{}));
  dialogs.push_back(std::make_unique<CArrayImportDialog>("f.h5", std::vector<Hdf5Array>{{"/a"}}));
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
  EXPECT_EQ(controls.m_focus, IDC_INPUT_ANSWER);
  controls.Type(130, "2.5\nsecond line");
  EXPECT_EQ(input.OnOK(controls), IDOK);
  EXPECT_EQ(input.Answer(), "2.5");
  controls.Type(IDC_INPUT_ANSWER, "");
  input.OnOK(controls);
  EXPECT_EQ(input.Answer(), "");
  controls.Type(IDC_INPUT_ANSWER, std::string(300, '7'));
  input.OnOK(controls);
  EXPECT_EQ(input.Answer(), std::string(300, '7'));
}

TEST(Dialog, PickListsEveryNameAndGivesTheSelection) {
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) names.push_back("D" + std::to_string(i));
  CPickDataDialog pick(names);
  FakeControls controls;
  pick.OnInitDialog(controls);
  EXPECT_EQ(controls.m_lists[IDC_PICK_LIST].size(), 40u);
  pick.OnOK(controls);
  EXPECT_EQ(pick.Selection(), -1);
  controls.m_selection[IDC_PICK_LIST] = 35;
  pick.OnOK(controls);
  EXPECT_EQ(pick.Selection(), 35);
}

TEST(Dialog, GridShowsAndReadsTicksAndLines) {
  CCartesianGrid grid;
  CGridDialog dialog(grid.Settings());
  FakeControls controls;
  dialog.OnInitDialog(controls);
  EXPECT_TRUE(controls.IsChecked(IDC_GRID_LINES));
  EXPECT_EQ(controls.GetText(IDC_GRID_XTICKS), " 10");
  controls.SetCheck(IDC_GRID_LINES, false);
  controls.Type(IDC_GRID_XTICKS, "0");
  controls.Type(IDC_GRID_YTICKS, "5");
  dialog.OnOK(controls);
  grid.Apply(dialog.Settings());
  EXPECT_FALSE(grid.HasLines());  // applied even though the counts are not
  int nx, ny;
  grid.GetTicks(nx, ny);
  EXPECT_EQ(nx, 10);
  EXPECT_EQ(ny, 10);
  controls.Type(IDC_GRID_XTICKS, " 12abc");
  controls.Type(IDC_GRID_YTICKS, "+4");
  controls.SetCheck(IDC_GRID_LINES, true);
  dialog.OnOK(controls);
  grid.Apply(dialog.Settings());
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
  EXPECT_EQ(controls.GetText(IDC_HEADER_TEXT), "one\r\ntwo\r\n");
  controls.Type(IDC_HEADER_NAME, std::string(300, 'n'));
  header.OnOK(controls);
  EXPECT_TRUE(header.m_bNameModified);
  EXPECT_FALSE(header.m_bTextModified);
  EXPECT_EQ(header.GetName().size(), 254u);
  EXPECT_EQ(header.GetHeaderText(), "one\ntwo\n");
  // A name cut at its field's size keeps whole UTF-8 characters.
  std::string accented = "a";
  for (int i = 0; i < 150; ++i) accented += "\xC3\xA9";  // é, two bytes each
  controls.Type(IDC_HEADER_NAME, accented);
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
  EXPECT_TRUE(controls.IsChecked(IDC_HEADER_TORVEN));
  EXPECT_TRUE(controls.IsChecked(IDC_DELIMIT_COMMA));
  EXPECT_FALSE(controls.IsChecked(IDC_DELIMIT_SPACE));
  EXPECT_TRUE(controls.IsChecked(IDC_LINE_END_DOS));
  EXPECT_EQ(controls.GetText(IDC_USER_HEADER_TEXT), "mine");
  controls.SetCheck(IDC_HEADER_TORVEN, false);
  controls.SetCheck(IDC_HEADER_USER, true);
  controls.SetCheck(IDC_LINE_END_DOS, false);  // a group with none selected keeps its field
  controls.Type(IDC_USER_HEADER_TEXT, "Run 7");
  dialog.OnOK(controls);
  EXPECT_EQ(options.m_nHeader, CSaveOptions::HEADER_USER);
  EXPECT_EQ(options.m_nLineEnd, CSaveOptions::LINE_END_DOS);
  EXPECT_EQ(options.m_strUserHeader, "Run 7");
}

TEST(Dialog, VerifyAsksWithTheFocusOnNo) {
  CVerifyDialog verify("Save only data in window domain?");
  FakeControls controls;
  verify.OnInitDialog(controls);
  EXPECT_EQ(controls.GetText(IDC_VERIFY_QUESTION), "Save only data in window domain?");
  EXPECT_EQ(controls.m_focus, IDNO);
  EXPECT_EQ(verify.OnButton(IDNO, controls), IDNO);
}

TEST(Dialog, AboutShowsWherePartnersConnect) {
  FakeControls controls;
  CAboutDialog("/run/user/1000/torven-42.sock").OnInitDialog(controls);
  EXPECT_EQ(controls.GetText(IDC_ABOUT_PARTNERS), "Partner programs connect at /run/user/1000/torven-42.sock");
  CAboutDialog().OnInitDialog(controls);
  EXPECT_EQ(controls.GetText(IDC_ABOUT_PARTNERS), "");
}

TEST(Dialog, ImportShowsThePreviewAndReadsTheChoice) {
  DataFilePreview preview;
  preview.columns = 2;
  preview.names = {"Zeit", "Spannung"};
  preview.layout = FileLayout{';', true};
  preview.lines = {"0,5;0,4794", "1,0;NA"};
  CImportDialog dialog("m.csv", preview);
  FakeControls controls;
  dialog.OnInitDialog(controls);
  EXPECT_EQ(controls.GetText(IDC_IMPORT_SUMMARY), "m.csv: 2 columns, named in the row before the data");
  EXPECT_EQ(controls.GetText(IDC_IMPORT_TABLE), "1: Zeit\t2: Spannung\n0.5\t0.4794\n1\t(missing)");
  EXPECT_TRUE(controls.IsChecked(IDC_IMPORT_SEMICOLON));
  EXPECT_FALSE(controls.IsChecked(IDC_IMPORT_COMMA));
  EXPECT_TRUE(controls.IsChecked(IDC_IMPORT_DECIMAL_COMMA));
  EXPECT_EQ(controls.GetText(IDC_IMPORT_COLUMNS), "1 2");
  // Another delimiter, previewed: the dialog stays open with the table split anew.
  controls.SetCheck(IDC_IMPORT_SEMICOLON, false);
  controls.SetCheck(IDC_IMPORT_COMMA, true);
  controls.SetCheck(IDC_IMPORT_DECIMAL_COMMA, false);
  EXPECT_EQ(dialog.OnButton(IDC_IMPORT_REFRESH, controls), CDialogLogic::KEEP_OPEN);
  // ("5;0" is no number: a field is a number only as a whole.)
  EXPECT_EQ(controls.GetText(IDC_IMPORT_TABLE),
            "1: Zeit\t2: Spannung\t3\n0\t(missing)\t4794\n1\t(missing)");
  controls.Type(IDC_IMPORT_COLUMNS, "0 2");
  EXPECT_EQ(dialog.OnOK(controls), IDOK);
  EXPECT_EQ(dialog.Layout().delimiter, ',');
  EXPECT_FALSE(dialog.Layout().decimalComma);
  EXPECT_EQ(dialog.Columns(), (std::vector<int>{-1, 1}));
}

// The columns offered at first: x and every column that holds numbers, as many as may be read.
TEST(Dialog, ImportOffersEveryNumericColumn) {
  struct Case {
    int columns;
    std::vector<std::string> lines;
    const char* offered;
  } cases[] = {
      {4, {"1,2,label,4", "2,3,other,5"}, "1 2 4"},
      {3, {"1,NA,3", "2,4,NA"}, "1 2 3"},  // a missing value here and there: still numeric
      {10, {"1 2 3 4 5 6 7 8 9 10"}, "1 2 3 4 5 6 7"},
      {2, {"1 x"}, "1 2"},
      {1, {"5"}, "0 1"},
  };
  for (const Case& c : cases) {
    DataFilePreview preview;
    preview.columns = c.columns;
    preview.lines = c.lines;
    preview.layout = LayoutOf(c.lines[0]);
    CImportDialog dialog("f.dat", preview);
    FakeControls controls;
    dialog.OnInitDialog(controls);
    EXPECT_EQ(controls.GetText(IDC_IMPORT_COLUMNS), c.offered) << c.lines[0];
  }
}

// A row clicked in the HDF5 dialog's table puts its array in the choice.
TEST(Dialog, ArrayImportTakesTheClickedRow) {
  CArrayImportDialog dialog("f.h5", {{"/time", 100, 1}, {"/g/table", 4, 3}});
  FakeControls controls;
  dialog.OnInitDialog(controls);
  EXPECT_EQ(controls.GetText(IDC_ARRAYS_CHOICE), "/time");
  controls.m_selection[IDC_ARRAYS_TABLE] = 1;
  EXPECT_EQ(dialog.OnButton(IDC_ARRAYS_TABLE, controls), CDialogLogic::KEEP_OPEN);
  EXPECT_EQ(controls.GetText(IDC_ARRAYS_CHOICE), "/g/table 1 2");
  EXPECT_EQ(dialog.OnOK(controls), IDOK);
  ASSERT_TRUE(dialog.Choice());
  EXPECT_EQ(dialog.Choice()->array, 1u);
}

// Switching the unit converts the numbers shown: they name the same image in the new unit.
TEST(Dialog, ExportConvertsTheSizeToTheUnitChosen) {
  CExportDialog dialog({1890, 1181, 300});
  FakeControls controls;
  dialog.OnInitDialog(controls);
  struct Step {
    int unit;
    const char* width;
    const char* height;
  } steps[] = {{IDC_EXPORT_CM, "16.00", "10.00"},
               {IDC_EXPORT_INCHES, "6.30", "3.94"},
               {IDC_EXPORT_PIXELS, "1890", "1181"}};
  for (const Step& s : steps) {
    for (int id : {IDC_EXPORT_PIXELS, IDC_EXPORT_CM, IDC_EXPORT_INCHES})
      controls.SetCheck(id, id == s.unit);
    EXPECT_EQ(dialog.OnButton(s.unit, controls), CDialogLogic::KEEP_OPEN);
    EXPECT_EQ(controls.GetText(IDC_EXPORT_WIDTH), s.width) << s.unit;
    EXPECT_EQ(controls.GetText(IDC_EXPORT_HEIGHT), s.height) << s.unit;
  }
  EXPECT_EQ(dialog.OnOK(controls), IDOK);
  EXPECT_EQ(dialog.Size().width, 1890);
  EXPECT_EQ(dialog.Size().height, 1181);
}

// The import dialog says where the data starts, and a line moved there skips those before it.
TEST(Dialog, ImportShowsWhereTheDataStartsAndMovesIt) {
  DataFilePreview preview;
  preview.columns = 2;
  preview.lines = {"1 2"};
  preview.firstDataLine = 61;
  CImportDialog dialog("mgh09.dat", preview);
  FakeControls controls;
  dialog.OnInitDialog(controls);
  EXPECT_EQ(controls.GetText(IDC_IMPORT_SUMMARY), "mgh09.dat: 2 columns; the data starts at line 61");
  EXPECT_EQ(controls.GetText(IDC_IMPORT_FIRST_LINE), "61");
  EXPECT_EQ(dialog.OnOK(controls), IDOK);
  EXPECT_EQ(dialog.SkipLines(), 0);  // as found
  controls.Type(IDC_IMPORT_FIRST_LINE, "65");
  EXPECT_EQ(dialog.OnOK(controls), IDOK);
  EXPECT_EQ(dialog.SkipLines(), 64);
}
