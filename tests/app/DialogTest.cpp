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
  // The comma operator notes the id first and then yields the empty string, so every text field
  // reads as empty.
  std::string GetText(int id) override { return ids.insert(id), ""; }
  void SetCheck(int id, bool) override { ids.insert(id); }
  bool IsChecked(int id) override { return ids.insert(id), false; }
  // Answering true lets logic that reads a field only once it was modified go on to read it, so
  // that field's id is noted too.
  bool IsModified(int id) override { return ids.insert(id), true; }
  void AddString(int id, const std::string&) override { ids.insert(id); }
  int GetCurSel(int id) override { return ids.insert(id), 0; }
  void SetFocus(int id) override { ids.insert(id); }
  std::set<int> ids;
};
}  // namespace

TEST(Dialog, EveryControlTheLogicUsesIsInItsTemplate) {
  // SaveOptionsDialog is given a pointer to this object, so it is declared before the dialogs and
  // is destroyed after them.
  SaveOptions options;
  // The list is written by hand: a dialog that is not pushed here is not checked, so a new one
  // needs its own line.
  std::vector<std::unique_ptr<DialogLogic>> dialogs;
  dialogs.push_back(std::make_unique<InputDialog>("prompt"));
  dialogs.push_back(std::make_unique<PickDataDialog>(std::vector<std::string>{"A", "B"}));
  dialogs.push_back(std::make_unique<GridDialog>(GridSettings{}));
  dialogs.push_back(std::make_unique<HeaderDialog>());
  dialogs.push_back(std::make_unique<SaveOptionsDialog>(&options));
  dialogs.push_back(std::make_unique<VerifyDialog>("question"));
  dialogs.push_back(std::make_unique<AboutDialog>("/run/socket"));
  dialogs.push_back(std::make_unique<ImportDialog>("f.csv", DataFilePreview{}));
  dialogs.push_back(std::make_unique<ArrayImportDialog>("f.h5", std::vector<Hdf5Array>{{"/a"}}));
  std::set<int> kinds;
  for (const auto& dialog : dialogs) {
    const DialogTemplate& t = dialog->Template();
    EXPECT_TRUE(kinds.insert(static_cast<int>(t.kind)).second) << t.name;  // one template each
    // The addresses are compared, not the contents: the lookup must return the very template the
    // dialog uses, not an equal copy.
    EXPECT_EQ(&FindDialogTemplate(t.kind), &t);
    std::set<int> inTemplate;
    for (const ControlTemplate& c : t.controls) inTemplate.insert(c.id);
    EXPECT_TRUE(inTemplate.count(kDialogOk)) << t.name;  // every dialog can be confirmed
    // One recorder serves both calls below, so it gathers the ids used while filling the dialog
    // and while reading it back.
    TouchedControls controls;
    dialog->OnInitDialog(controls);
    dialog->OnOK(controls);
    // A dialog that touched nothing would pass the loop below without checking anything. Only
    // About and Verify may do so.
    EXPECT_FALSE(controls.ids.empty() && t.kind != DialogKind::About && t.kind != DialogKind::Verify)
        << t.name;
    // The check runs one way: an id used but absent from the template fails, while a template
    // control the logic never touches goes unreported.
    for (int id : controls.ids) EXPECT_TRUE(inTemplate.count(id)) << t.name << " uses " << id;
  }
  // The captions users see.
  EXPECT_STREQ(FindDialogTemplate(DialogKind::Grid).caption, "Grid Specifications");
  EXPECT_STREQ(FindDialogTemplate(DialogKind::Header).caption, "View/Edit Dataset Header");
  EXPECT_STREQ(FindDialogTemplate(DialogKind::About).caption, "About TORVEN");
}

TEST(Dialog, InputShowsThePromptAndReadsTheFirstLine) {
  InputDialog input("Current aspect ratio = 1.00\nEnter desired ratio:");
  FakeControls controls;
  input.OnInitDialog(controls);
  // The literal ids 131 here and 130 below tie the test to the numbers themselves, so renumbering
  // these controls fails it even if the constants move along.
  EXPECT_EQ(controls.GetText(131), "Current aspect ratio = 1.00\nEnter desired ratio:");
  EXPECT_EQ(controls.m_focus, kInputAnswer);
  // The answer ends at the first line break, so of these two lines only "2.5" is kept.
  controls.Type(130, "2.5\nsecond line");
  EXPECT_EQ(input.OnOK(controls), kDialogOk);
  EXPECT_EQ(input.Answer(), "2.5");
  // Each OnOK replaces the earlier answer: an emptied field gives an empty string, not the "2.5"
  // read before.
  controls.Type(kInputAnswer, "");
  input.OnOK(controls);
  EXPECT_EQ(input.Answer(), "");
  // A long answer comes back whole, unlike the header dialog's name, which is cut at 254 bytes.
  controls.Type(kInputAnswer, std::string(300, '7'));
  input.OnOK(controls);
  EXPECT_EQ(input.Answer(), std::string(300, '7'));
}

TEST(Dialog, PickListsEveryNameAndGivesTheSelection) {
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) names.push_back("D" + std::to_string(i));
  PickDataDialog pick(names);
  FakeControls controls;
  pick.OnInitDialog(controls);
  EXPECT_EQ(controls.m_lists[kPickList].size(), 40u);
  pick.OnOK(controls);
  // Nothing has been selected yet, and -1 says so. A real selection counts from 0, so 35 below
  // stands for the name "D35".
  EXPECT_EQ(pick.Selection(), -1);
  controls.m_selection[kPickList] = 35;
  pick.OnOK(controls);
  EXPECT_EQ(pick.Selection(), 35);
}

TEST(Dialog, GridShowsAndReadsTicksAndLines) {
  CartesianGrid grid;
  GridDialog dialog(grid.Settings());
  FakeControls controls;
  dialog.OnInitDialog(controls);
  EXPECT_TRUE(controls.IsChecked(kGridLines));
  // The count is shown with a leading blank, and the reader must accept that form back, as "
  // 12abc" below also checks.
  EXPECT_EQ(controls.GetText(kGridXticks), " 10");
  controls.SetCheck(kGridLines, false);
  // One bad count rejects both: 5 would do for y, but with 0 for x the grid keeps 10 and 10.
  controls.Type(kGridXticks, "0");
  controls.Type(kGridYticks, "5");
  dialog.OnOK(controls);
  grid.Apply(dialog.Settings());
  EXPECT_FALSE(grid.HasLines());  // applied even though the counts are not
  int nx, ny;
  grid.GetTicks(nx, ny);
  EXPECT_EQ(nx, 10);
  EXPECT_EQ(ny, 10);
  // Parsing skips leading blanks, takes a plus sign and stops at the first character that is not a
  // digit, so these give 12 and 4.
  controls.Type(kGridXticks, " 12abc");
  controls.Type(kGridYticks, "+4");
  controls.SetCheck(kGridLines, true);
  dialog.OnOK(controls);
  grid.Apply(dialog.Settings());
  grid.GetTicks(nx, ny);
  EXPECT_EQ(nx, 12);
  EXPECT_EQ(ny, 4);
  EXPECT_TRUE(grid.HasLines());
}

TEST(Dialog, HeaderGivesBackOnlyWhatWasChanged) {
  HeaderDialog header;
  header.m_name = "NAME";
  // The text is held with CR LF line ends for the control and handed back by GetHeaderText with
  // plain LF, so a round trip leaves it unchanged.
  header.SetHeaderText("one\ntwo\n");
  EXPECT_EQ(header.m_text, "one\r\ntwo\r\n");
  FakeControls controls;
  header.OnInitDialog(controls);
  EXPECT_EQ(controls.GetText(kHeaderText), "one\r\ntwo\r\n");
  // Only the name is typed, so only its modified flag may be set. The 300 characters are also more
  // than the field holds, and 254 of them remain.
  controls.Type(kHeaderName, std::string(300, 'n'));
  header.OnOK(controls);
  EXPECT_TRUE(header.m_nameModified);
  EXPECT_FALSE(header.m_textModified);
  EXPECT_EQ(header.GetName().size(), 254u);
  EXPECT_EQ(header.GetHeaderText(), "one\ntwo\n");
  // A name cut at its field's size keeps whole UTF-8 characters.
  std::string accented = "a";
  // The leading "a" puts the two-byte characters off the even limit: 1 + 126 * 2 = 253 bytes fit,
  // and byte 254 would be half of the next character, so it is dropped.
  for (int i = 0; i < 150; ++i) accented += "\xC3\xA9";  // é, two bytes each
  controls.Type(kHeaderName, accented);
  header.OnOK(controls);
  EXPECT_EQ(header.GetName().size(), 253u);
  // A9 is the second byte of the accented letter, which shows that the last character kept is
  // complete.
  EXPECT_EQ(header.GetName().back(), '\xA9');
  // Each line feed is stored as two characters, so 8191 holds 4095 full pairs and a lone carriage
  // return. Converting back gives 4095 line feeds, the lone one adding nothing.
  header.SetHeaderText(std::string(5000, '\n'));
  EXPECT_EQ(header.m_text.size(), 8191u);  // copying stops once 8191 characters are stored
  EXPECT_EQ(header.GetHeaderText().size(), 4095u);
}

TEST(Dialog, SaveOptionsOnARecord) {
  SaveOptions options;
  options.m_delimiter = SaveOptions::DELIMIT_COMMA;
  options.m_userHeader = "mine";
  // The dialog works on the caller's record through this pointer: after OnOK the new values are
  // read straight from options.
  SaveOptionsDialog dialog(&options);
  FakeControls controls;
  dialog.OnInitDialog(controls);
  EXPECT_TRUE(controls.IsChecked(kHeaderTorven));
  EXPECT_TRUE(controls.IsChecked(kDelimitComma));
  EXPECT_FALSE(controls.IsChecked(kDelimitSpace));
  EXPECT_TRUE(controls.IsChecked(kLineEndDos));
  EXPECT_EQ(controls.GetText(kUserHeaderText), "mine");
  // Both buttons of the header group are set by hand, so that exactly one is checked when OnOK
  // reads the group.
  controls.SetCheck(kHeaderTorven, false);
  controls.SetCheck(kHeaderUser, true);
  controls.SetCheck(kLineEndDos, false);  // a group with none selected keeps its field
  controls.Type(kUserHeaderText, "Run 7");
  dialog.OnOK(controls);
  EXPECT_EQ(options.m_headerKind, SaveOptions::HEADER_USER);
  EXPECT_EQ(options.m_lineEnd, SaveOptions::LINE_END_DOS);
  EXPECT_EQ(options.m_userHeader, "Run 7");
}

TEST(Dialog, VerifyAsksWithTheFocusOnNo) {
  VerifyDialog verify("Save only data in window domain?");
  FakeControls controls;
  verify.OnInitDialog(controls);
  EXPECT_EQ(controls.GetText(kVerifyQuestion), "Save only data in window domain?");
  EXPECT_EQ(controls.m_focus, kVerifyNo);
  // The button's own id comes back as the result, where buttons that leave their dialog open
  // return KEEP_OPEN.
  EXPECT_EQ(verify.OnButton(kVerifyNo, controls), kVerifyNo);
}

TEST(Dialog, AboutShowsWherePartnersConnect) {
  FakeControls controls;
  AboutDialog("/run/user/1000/torven-42.sock").OnInitDialog(controls);
  EXPECT_EQ(controls.GetText(kAboutPartners), "Partner programs connect at /run/user/1000/torven-42.sock");
  // Without an address the line is blank, not a sentence with its end missing. The same controls
  // are used again, so the earlier text has to be overwritten.
  AboutDialog().OnInitDialog(controls);
  EXPECT_EQ(controls.GetText(kAboutPartners), "");
}

TEST(Dialog, ImportShowsThePreviewAndReadsTheChoice) {
  DataFilePreview preview;
  preview.columns = 2;
  preview.names = {"Zeit", "Spannung"};
  preview.layout = FileLayout{';', true};
  // With ';' between fields and ',' as the decimal mark, "0,5" is the number 0.5 and "1,0" is
  // shown as 1. "NA" is shown as missing.
  preview.lines = {"0,5;0,4794", "1,0;NA"};
  ImportDialog dialog("m.csv", preview);
  FakeControls controls;
  dialog.OnInitDialog(controls);
  EXPECT_EQ(controls.GetText(kImportSummary), "m.csv: 2 columns, named in the row before the data");
  EXPECT_EQ(controls.GetText(kImportTable), "1: Zeit\t2: Spannung\n0.5\t0.4794\n1\t(missing)");
  EXPECT_TRUE(controls.IsChecked(kImportSemicolon));
  EXPECT_FALSE(controls.IsChecked(kImportComma));
  EXPECT_TRUE(controls.IsChecked(kImportDecimalComma));
  EXPECT_EQ(controls.GetText(kImportColumns), "1 2");
  // Another delimiter, previewed: the dialog stays open with the table split anew.
  controls.SetCheck(kImportSemicolon, false);
  // Splitting at commas turns "0,5;0,4794" into "0", "5;0" and "4794", so a third column appears
  // that has no name. "1,0;NA" gives only two fields.
  controls.SetCheck(kImportComma, true);
  controls.SetCheck(kImportDecimalComma, false);
  EXPECT_EQ(dialog.OnButton(kImportRefresh, controls), DialogLogic::KEEP_OPEN);
  // ("5;0" is no number: a field is a number only as a whole.)
  EXPECT_EQ(controls.GetText(kImportTable),
            "1: Zeit\t2: Spannung\t3\n0\t(missing)\t4794\n1\t(missing)");
  // Typed columns count from 1 and 0 stands for the row number, while Columns() counts from 0. So
  // "0 2" becomes -1 and 1.
  controls.Type(kImportColumns, "0 2");
  EXPECT_EQ(dialog.OnOK(controls), kDialogOk);
  EXPECT_EQ(dialog.Layout().delimiter, ',');
  EXPECT_FALSE(dialog.Layout().decimalComma);
  EXPECT_EQ(dialog.Columns(), (std::vector<int>{-1, 1}));
}

// The columns offered at first: x and every column that holds numbers, as many as may be read.
TEST(Dialog, ImportOffersEveryNumericColumn) {
  // The table covers a text column left out, a cap of seven columns, a second column offered even
  // though it holds no number, and a lone column plotted against the row number.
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
    // The layout is worked out from the first line, so the comma and the blank separated cases are
    // each split their own way.
    preview.layout = LayoutOf(c.lines[0]);
    ImportDialog dialog("f.dat", preview);
    FakeControls controls;
    dialog.OnInitDialog(controls);
    EXPECT_EQ(controls.GetText(kImportColumns), c.offered) << c.lines[0];
  }
}

// A role chosen for a column rewrites the typed answer, keeping the rest of it.
TEST(Dialog, ImportRolesRewriteTheColumnAnswer) {
  // Answers count columns from 1 and the column argument from 0, so column 2 with YError writes
  // "3e". The suffixes are e, l and h for y's error, low and high, and x for x's error.
  struct Case {
    const char* answer;
    int column;  // from 0
    ColumnRole role;
    const char* rewritten;
  } cases[] = {
      {"1 2", 2, ColumnRole::YError, "1 2 3e"},
      {"1 2 3e", 2, ColumnRole::YLow, "1 2 3l"},
      {"1 2 3l", 3, ColumnRole::YHigh, "1 2 3l 4h"},
      {"1 2 3e", 3, ColumnRole::YError, "1 2 4e"},  // a role is one column's
      {"1 2 4e", 2, ColumnRole::XError, "1 2 4e 3x"},
      {"1 2 3", 3, ColumnRole::Y, "1 2 3 4"},
      {"1 2 3e", 3, ColumnRole::Y, "1 2 4 3e"},  // after the y columns
      {"1 2 3", 1, ColumnRole::NotRead, "1 3"},
      {"1 2 3", 2, ColumnRole::X, "3 2"},  // the new x takes the old one's place
      {"1 2 3", 0, ColumnRole::NotRead, "0 2 3"},  // x becomes the row number
      {"", 1, ColumnRole::Y, "0 2"},
      {"1 2 -4", 2, ColumnRole::Y, "1 2 3"},  // what names no column goes
  };
  for (const Case& c : cases) {
    const std::string got = WithRole(c.answer, c.column, c.role);
    EXPECT_EQ(got, c.rewritten) << c.answer << " column " << c.column;
    // Reading the role back from the rewritten answer checks that WithRole and RoleIn agree on the
    // notation.
    EXPECT_EQ(RoleIn(got, c.column), c.role) << got;
  }
  EXPECT_EQ(RoleIn("1 2 3x 4e", 0), ColumnRole::X);
  // Index 4 is a fifth column, which the answer does not name, so it counts as not read.
  EXPECT_EQ(RoleIn("1 2 3x 4e", 4), ColumnRole::NotRead);
}

// A column chosen in the roles' table shows its role; a role chosen changes the columns read.
TEST(Dialog, ImportSetsAColumnsRoleByTheButtons) {
  DataFilePreview preview;
  preview.columns = 3;
  preview.names = {"t", "U", "dU"};
  preview.layout = FileLayout{' ', false};
  preview.lines = {"0 1.5 0.1"};
  ImportDialog dialog("u.dat", preview);
  FakeControls controls;
  dialog.OnInitDialog(controls);
  EXPECT_EQ(controls.GetText(kImportRoleTable), "Column\tName\tFirst value\n1\tt\t0\n2\tU\t1.5\n3\tdU\t0.1");
  EXPECT_EQ(controls.GetText(kImportColumns), "1 2 3");
  // The selection counts data rows from 0 without the heading row, so 2 is the third column, "dU".
  controls.m_selection[kImportRoleTable] = 2;
  EXPECT_EQ(dialog.OnButton(kImportRoleTable, controls), DialogLogic::KEEP_OPEN);
  // The loop relies on the role buttons having consecutive ids from kImportRoleNotRead to
  // kImportRoleYHigh, and checks that exactly one is on.
  for (int radio = kImportRoleNotRead; radio <= kImportRoleYHigh; ++radio)
    EXPECT_EQ(controls.IsChecked(radio), radio == kImportRoleY) << radio;
  // The button acts on the row selected in the table, here still the third, and rewrites the typed
  // columns from "1 2 3" to "1 2 3e".
  EXPECT_EQ(dialog.OnButton(kImportRoleYError, controls), DialogLogic::KEEP_OPEN);
  EXPECT_EQ(controls.GetText(kImportColumns), "1 2 3e");
  EXPECT_EQ(dialog.OnOK(controls), kDialogOk);
  // The roles run parallel to the columns read, x included, so the error role stands in third
  // place.
  EXPECT_EQ(dialog.Answer().roles, (std::vector<ErrorRole>{ErrorRole::None, ErrorRole::None, ErrorRole::Y}));
}

// On four columns, column 4 made y's error: it belongs to y column 3 before it, read so by
// every path; an answer the reader would refuse keeps the dialog open with the reason; times
// are shown as read.
TEST(Dialog, ImportRolesWriteOnlyAnswersTheReaderTakes) {
  DataFilePreview preview;
  preview.columns = 4;
  preview.layout = FileLayout{',', false};
  preview.lines = {"2024-01-01T10:00:00Z,1,2,0.1"};
  ImportDialog dialog("u.csv", preview);
  FakeControls controls;
  dialog.OnInitDialog(controls);
  EXPECT_EQ(controls.GetText(kImportTable), "1\t2\t3\t4\n2024-01-01T10:00:00Z\t1\t2\t0.1");
  EXPECT_EQ(controls.GetText(kImportColumns), "1 2 3 4");
  controls.m_selection[kImportRoleTable] = 3;
  dialog.OnButton(kImportRoleYError, controls);
  EXPECT_EQ(controls.GetText(kImportColumns), "1 2 3 4e");
  // The test stops here on a refusal, since the answer checked next would not be the one just
  // typed.
  ASSERT_EQ(dialog.OnOK(controls), kDialogOk);
  EXPECT_EQ(ErrorRolesProblem(dialog.Answer()), "");
  controls.Type(kImportColumns, "1 2 3l");  // below without above
  EXPECT_EQ(dialog.OnOK(controls), DialogLogic::KEEP_OPEN);
  // The summary line carries the reason, word for word the text ErrorRolesProblem gives for the
  // same answer.
  EXPECT_EQ(controls.GetText(kImportSummary), ErrorRolesProblem(ColumnsWithRoles("1 2 3l")));
}

// A row clicked in the HDF5 dialog's table puts its array in the choice.
TEST(Dialog, ArrayImportTakesTheClickedRow) {
  ArrayImportDialog dialog("f.h5", {{"/time", 100, 1}, {"/g/table", 4, 3}});
  FakeControls controls;
  dialog.OnInitDialog(controls);
  EXPECT_EQ(controls.GetText(kArraysChoice), "/time");
  controls.m_selection[kArraysTable] = 1;
  EXPECT_EQ(dialog.OnButton(kArraysTable, controls), DialogLogic::KEEP_OPEN);
  // The second array gets its columns "1 2" after the name, while "/time" is offered by name
  // alone.
  EXPECT_EQ(controls.GetText(kArraysChoice), "/g/table 1 2");
  EXPECT_EQ(dialog.OnOK(controls), kDialogOk);
  // The choice is dereferenced on the next line, so the test must stop if there is none.
  ASSERT_TRUE(dialog.Choice());
  EXPECT_EQ(dialog.Choice()->array, 1u);
}

// Switching the unit converts the numbers shown: they name the same image in the new unit.
TEST(Dialog, ExportConvertsTheSizeToTheUnitChosen) {
  // At 300 dots per inch, 1890 pixels are 6.30 inches or 16.00 cm, and 1181 pixels are 3.94 inches
  // or 10.00 cm, each rounded to two places.
  ExportDialog dialog({1890, 1181, 300});
  FakeControls controls;
  dialog.OnInitDialog(controls);
  struct Step {
    int unit;
    const char* width;
    const char* height;
  } steps[] = {{kExportCm, "16.00", "10.00"},
               {kExportInches, "6.30", "3.94"},
               {kExportPixels, "1890", "1181"}};
  // The order matters: going back from inches must give 1181, though the rounded 3.94 times 300 is
  // 1182. The shown text alone is therefore not enough to convert from.
  for (const Step& s : steps) {
    for (int id : {kExportPixels, kExportCm, kExportInches})
      controls.SetCheck(id, id == s.unit);
    EXPECT_EQ(dialog.OnButton(s.unit, controls), DialogLogic::KEEP_OPEN);
    EXPECT_EQ(controls.GetText(kExportWidth), s.width) << s.unit;
    EXPECT_EQ(controls.GetText(kExportHeight), s.height) << s.unit;
  }
  EXPECT_EQ(dialog.OnOK(controls), kDialogOk);
  EXPECT_EQ(dialog.Size().width, 1890);
  EXPECT_EQ(dialog.Size().height, 1181);
}

// The import dialog says where the data starts, and a line moved there skips those before it.
TEST(Dialog, ImportShowsWhereTheDataStartsAndMovesIt) {
  DataFilePreview preview;
  preview.columns = 2;
  preview.lines = {"1 2"};
  preview.firstDataLine = 61;
  ImportDialog dialog("mgh09.dat", preview);
  FakeControls controls;
  dialog.OnInitDialog(controls);
  EXPECT_EQ(controls.GetText(kImportSummary), "mgh09.dat: 2 columns; the data starts at line 61");
  EXPECT_EQ(controls.GetText(kImportFirstLine), "61");
  EXPECT_EQ(dialog.OnOK(controls), kDialogOk);
  // The field still holds the line that was found, so nothing is to be skipped and the result is
  // 0, not 60.
  EXPECT_EQ(dialog.SkipLines(), 0);  // as found
  controls.Type(kImportFirstLine, "65");
  EXPECT_EQ(dialog.OnOK(controls), kDialogOk);
  EXPECT_EQ(dialog.SkipLines(), 64);
}
