// Questions answered from a queue, and the services a script's commands run under.
#include "app/AnsweringServices.h"

#include <algorithm>

namespace torven {

namespace {

// The Input dialog's box, holding the queued answer.
struct TypedControls : DialogControls {
  void SetText(int, const std::string&) override {}
  std::string GetText(int id) override { return id == kInputAnswer ? typed : ""; }
  void SetCheck(int, bool) override {}
  bool IsChecked(int) override { return false; }
  bool IsModified(int id) override { return id == kInputAnswer; }
  void AddString(int, const std::string&) override {}
  int GetCurSel(int) override { return -1; }
  void SetFocus(int) override {}
  std::string typed;
};

}  // namespace

// Takes an answer only for a Verify or Input dialog: every other kind, and an empty queue, leaves
// the queue as it was. Once taken, an answer is spent even if the dialog's OnOK does not end with
// kDialogOk.
int AnswerFromQueue(DialogLogic& dialog, std::deque<std::string>& answers, bool* answered) {
  const DialogKind kind = dialog.Template().kind;
  *answered = true;
  if (kind == DialogKind::About) return kDialogOk;
  if ((kind != DialogKind::Verify && kind != DialogKind::Input) || answers.empty()) {
    *answered = false;
    return kDialogCancel;
  }
  std::string answer = std::move(answers.front());
  answers.pop_front();
  // Exact, case-sensitive match: "yes" gives OK and "no" gives No, while "Yes" or "y" counts as
  // Cancel, still with *answered true.
  if (kind == DialogKind::Verify) return answer == "yes" ? kDialogOk : answer == "no" ? kVerifyNo : kDialogCancel;
  TypedControls controls;
  // SetText drops what the dialog puts in its box, so OnOK reads the queued answer alone, never
  // the initial text.
  dialog.OnInitDialog(controls);
  controls.typed = std::move(answer);
  return dialog.OnOK(controls);
}

// Clears answers and notes on both switches, so no answer left over from one script reaches the
// next; TakeNotes has to be called before the script's work ends.
void AnsweringServices::SetScripted(bool scripted) {
  m_scripted = scripted;
  m_answers.clear();
  m_notes = Notes();
}

void AnsweringServices::RunScript(const std::function<void()>& work,
                                  const std::function<void()>& stop) {
  // Calls the platform's RunStoppable directly, because this class's own one, once scripted, would
  // run the work at once and ignore stop.
  SetScripted(true);
  m_platform.RunStoppable(work, stop);
  SetScripted(false);
}

AnsweringServices::Notes AnsweringServices::TakeNotes() {
  Notes notes = m_notes;
  m_notes = Notes();
  return notes;
}

void AnsweringServices::RunPartnerCommand(const std::function<void()>& work) {
  // Restores the earlier value rather than false, so a nested call does not end the outer
  // command's partner state.
  const bool outer = m_partner;
  m_partner = true;
  work();
  m_partner = outer;
}

void AnsweringServices::MessageBox(const std::string& text) {
  // Noted for a partner's command too, although its text then goes to the status pane and no box
  // opens.
  if (m_scripted) m_notes.boxShown = true;
  if (!m_partner) {
    m_platform.MessageBox(text);
    return;
  }
  std::string line = text;
  std::replace(line.begin(), line.end(), '\n', ' ');
  m_platform.SetPaneText(0, line);
}

int AnsweringServices::RunDialog(DialogLogic& dialog) {
  if (!m_scripted) return m_platform.RunDialog(dialog);
  if (m_strangersRecipe && dialog.ChangesOutside()) {
    // Drops the answer queued for this question; left in place, it would be given to the next
    // question and shift all those after it.
    TakeAnswer();
    return m_platform.RunDialog(dialog);
  }
  bool answered;
  const int end = AnswerFromQueue(dialog, m_answers, &answered);
  if (!answered) m_notes.unanswered = true;
  return end;
}

std::optional<std::string> AnsweringServices::AskOpenFile(const std::string& filters) {
  if (!m_scripted) return m_platform.AskOpenFile(filters);
  m_notes.refused = true;
  return std::nullopt;
}

std::optional<std::string> AnsweringServices::AskSaveFile(const std::string& filters) {
  if (!m_scripted) return m_platform.AskSaveFile(filters);
  m_notes.refused = true;
  return std::nullopt;
}

std::optional<Color> AnsweringServices::AskColor(Color initial) {
  if (!m_scripted) return m_platform.AskColor(initial);
  m_notes.refused = true;
  return std::nullopt;
}

std::unique_ptr<PrintJob> AnsweringServices::AskPrinter(const std::string& jobName) {
  if (!m_scripted) return m_platform.AskPrinter(jobName);
  m_notes.refused = true;
  return nullptr;
}

void AnsweringServices::RunStoppable(const std::function<void()>& work,
                                     const std::function<void()>& stop,
                                     const std::atomic<double>* progress) {
  // Neither stop nor progress is used here: stopping goes through the stop function given to
  // RunScript.
  if (m_scripted) {
    work();
    return;
  }
  m_platform.RunStoppable(work, stop, progress);
}

}  // namespace torven
