// Dialog templates and the logic of the dialogs.
#include "app/Dialog.h"

#include <stdexcept>

namespace {

using K = ControlKind;

const std::vector<DialogTemplate>& Templates() {
  static const std::vector<DialogTemplate> templates = {
      {"InputDialog", "Input", 229, 90,
       {{K::Edit, 130, "", 7, 48, 215, 14},
        {K::DefaultButton, IDOK, "OK", 50, 69, 50, 14},
        {K::Button, IDCANCEL, "Cancel", 129, 69, 50, 14},
        {K::Static, 131, "Enter the input.", 11, 12, 207, 23}}},
      {"PickDataDialog", "Dataset List", 229, 90,
       {{K::ListBox, 132, "", 7, 7, 215, 56},
        {K::DefaultButton, IDOK, "OK", 50, 69, 50, 14},
        {K::Button, IDCANCEL, "Cancel", 129, 69, 50, 14}}},
      {"GridDialog", "Grid Specifications", 122, 71,
       {{K::Static, -1, "Grid Lines", 7, 7, 40, 10},
        {K::Edit, 134, "", 7, 22, 30, 12},
        {K::Static, -1, "# x tics", 42, 24, 40, 10},
        {K::Edit, 135, "", 7, 38, 30, 12},
        {K::Static, -1, "# y tics", 42, 40, 40, 10},
        {K::DefaultButton, IDOK, "OK", 7, 53, 50, 14},
        {K::Button, IDCANCEL, "Cancel", 65, 53, 50, 14},
        {K::CheckBox, 133, "", 50, 7, 10, 10}}},
      {"HeaderDialog", "View/Edit Dataset Header", 247, 152,
       {{K::MultiLineEdit, 141, "", 5, 20, 236, 108},
        {K::Edit, 140, "", 5, 5, 104, 12},
        {K::DefaultButton, IDOK, "Ok", 60, 133, 50, 14},
        {K::Button, IDCANCEL, "Cancel", 137, 133, 50, 14}}},
      {"SaveOptionsDialog", "Save Options", 257, 173,
       {{K::GroupBox, -1, "Header", 7, 7, 115, 70},
        {K::Radio, 170, "Torven", 14, 20, 50, 10, true},
        {K::Radio, 171, "User", 14, 35, 40, 10},
        {K::Edit, 181, "", 55, 34, 60, 12},
        {K::Radio, 172, "None", 14, 50, 50, 10},
        {K::GroupBox, -1, "Delimiter", 135, 7, 115, 70},
        {K::Radio, 173, "Space", 142, 20, 50, 10, true},
        {K::Radio, 174, "Tab", 142, 35, 50, 10},
        {K::Radio, 175, "Comma", 142, 50, 50, 10},
        {K::GroupBox, -1, "Number Format", 7, 82, 115, 65},
        {K::Radio, 176, "Exponential", 14, 95, 80, 10, true},
        {K::Radio, 177, "Floating point", 14, 110, 80, 10},
        {K::Radio, 178, "Integer", 14, 125, 80, 10},
        {K::GroupBox, -1, "CR/LF", 135, 82, 115, 50},
        {K::Radio, 179, "DOS", 142, 95, 50, 10, true},
        {K::Radio, 180, "Unix", 142, 110, 50, 10},
        {K::DefaultButton, IDOK, "OK", 70, 152, 50, 14},
        {K::Button, IDCANCEL, "Cancel", 137, 152, 50, 14}}},
      {"VerifyDialog", "Verify", 212, 65,
       {{K::Button, IDOK, "Yes", 20, 44, 50, 14},
        {K::Button, 161, "No", 81, 44, 50, 14},
        {K::Button, IDCANCEL, "Cancel", 142, 44, 50, 14},
        {K::Static, 160, "", 7, 10, 198, 25}}},
      {"AboutBox", "About TORVEN", 144, 75,
       {{K::Static, -1, "TORVEN for Linux", 7, 10, 130, 10},
        {K::Static, -1, "Version 1.0", 7, 25, 130, 10},
        {K::DefaultButton, IDOK, "OK", 47, 54, 50, 14}}},
  };
  return templates;
}

}  // namespace

std::span<const DialogTemplate> DialogTemplates() { return Templates(); }

const DialogTemplate& FindDialogTemplate(const std::string& name) {
  for (const DialogTemplate& t : Templates())
    if (name == t.name) return t;
  throw std::logic_error("no dialog template " + name);  // a programming error, never input
}

void CInputDialog::OnInitDialog(DialogControls& controls) {
  m_answer.clear();
  controls.SetText(131, m_prompt);
  controls.SetFocus(130);
}

int CInputDialog::OnOK(DialogControls& controls) {
  // The first line of the box, at most 254 characters.
  std::string text = controls.GetText(130);
  text = text.substr(0, text.find_first_of("\r\n"));
  m_answer = text.substr(0, 254);
  return IDOK;
}
