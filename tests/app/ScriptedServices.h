// Window services for tests: queued answers for dialogs, recorded boxes, panes and repaints.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/WindowServices.h"
#include "forth/ForthVm.h"

// Controls held as texts and flags by id.
class FakeControls : public DialogControls {
 public:
  void SetText(int id, const std::string& text) override { m_text[id] = text; }
  std::string GetText(int id) override { return m_text[id]; }
  void SetCheck(int id, bool checked) override { m_checked[id] = checked; }
  bool IsChecked(int id) override { return m_checked[id]; }
  bool IsModified(int id) override { return m_modified[id]; }
  void AddString(int id, const std::string& text) override { m_lists[id].push_back(text); }
  int GetCurSel(int id) override { return m_selection.count(id) ? m_selection[id] : -1; }
  void SetFocus(int id) override { m_focus = id; }
  // What a user does: types into a box.
  void Type(int id, const std::string& text) {
    m_text[id] = text;
    m_modified[id] = true;
  }

  std::map<int, std::string> m_text;
  std::map<int, bool> m_checked, m_modified;
  std::map<int, std::vector<std::string>> m_lists;
  std::map<int, int> m_selection;
  int m_focus = 0;
};

class ScriptedServices : public WindowServices {
 public:
  void MessageBox(const std::string& text) override { boxes.push_back(text); }
  void SetPaneText(int pane, const std::string& text) override { panes[pane] = text; }
  void Invalidate() override { ++repaints; }
  // The Input dialog takes the next queued answer (typed, then OK); none left: Cancel.
  int RunDialog(CDialogLogic& dialog) override {
    dialogs.push_back(dialog.Template().name);
    FakeControls controls;
    dialog.OnInitDialog(controls);
    if (std::string(dialog.Template().name) != "InputDialog") {
      // Other dialogs: the next scripted user action sets controls and gives the button.
      if (actions.empty()) return IDCANCEL;
      auto action = actions.front();
      actions.pop_front();
      int button = action(controls);
      return button == IDOK ? dialog.OnOK(controls) : button;
    }
    prompts.push_back(controls.GetText(131));
    if (answers.empty()) return IDCANCEL;
    std::string answer = answers.front();
    answers.pop_front();
    controls.Type(130, answer);
    return dialog.OnOK(controls);
  }
  std::optional<std::string> AskOpenFile(const std::string& filters) override {
    openFilters = filters;
    if (files.empty()) return std::nullopt;
    std::string f = files.front();
    files.pop_front();
    return f;
  }
  std::optional<Color> AskColor() override {
    if (colors.empty()) return std::nullopt;
    Color c = colors.front();
    colors.pop_front();
    return c;
  }
  std::ostream& ScriptOutput() override { return output; }
  void RunStoppable(const std::function<void()>& work) override {
    ++stoppableRuns;
    g_forthInterrupt = false;
    work();
  }

  std::deque<std::string> answers;
  std::deque<std::function<int(FakeControls&)>> actions;
  std::deque<std::string> files;
  std::deque<Color> colors;
  std::vector<std::string> boxes;
  std::vector<std::string> prompts;
  std::vector<std::string> dialogs;  // the templates run, in order
  std::map<int, std::string> panes;
  std::string openFilters;
  int repaints = 0;
  int stoppableRuns = 0;
  std::ostringstream output;
};
