// Questions answered from a queue of typed answers (batch mode, scripts), and the window
// services a script's commands run under.
#pragma once

#include <deque>
#include <string>

#include "app/WindowServices.h"

namespace torven {

// Answers the dialog from the front of answers, as the batch mode does: the Input dialog takes
// the answer as typed text, the Verify question "yes" (OK), "no" (No) or anything else
// (Cancel); About ends with OK. Sets *answered false (and gives kDialogCancel) when the dialog
// takes no typed answer or none is left.
int AnswerFromQueue(DialogLogic& dialog, std::deque<std::string>& answers, bool* answered);

// Forwards everything to the platform's services; while a script runs, questions take their
// answers from the script's queue instead of asking, and the file, colour and printer dialogs
// are refused (a script reaches files only through its own words). It notes what happened so
// that the script's word can end with a code.
class AnsweringServices : public WindowServices {
 public:
  explicit AnsweringServices(WindowServices& platform) : m_platform(platform) {}

  // Runs a script through the platform's own RunStoppable, its commands scripted meanwhile.
  void RunScript(const std::function<void()>& work, const std::function<void()>& stop);
  bool Scripted() const { return m_scripted; }
  // While a recipe from elsewhere (a picture's) runs: a question that changes something outside
  // Torven is asked of the user, the answer the recipe queued for it dropped.
  void SetReplayingStrangersRecipe(bool replaying) { m_strangersRecipe = replaying; }
  void QueueAnswer(std::string answer) { m_answers.push_back(std::move(answer)); }
  // The next queued answer, taken (none while the queue is empty); PutBackAnswer returns one
  // not used to the front.
  std::optional<std::string> TakeAnswer() {
    if (m_answers.empty()) return std::nullopt;
    std::string answer = std::move(m_answers.front());
    m_answers.pop_front();
    return answer;
  }
  void PutBackAnswer(std::string answer) { m_answers.push_front(std::move(answer)); }
  // What happened since the last call: a question left without an answer, a refused dialog,
  // a message box. Reading clears them.
  struct Notes {
    bool unanswered = false;
    bool refused = false;
    bool boxShown = false;
  };
  Notes TakeNotes();
  void Refuse() { m_notes.refused = true; }
  // Runs a partner program's command: its message boxes become the status text, since no one
  // may be at the window to close them while every partner waits.
  void RunPartnerCommand(const std::function<void()>& work);

  void MessageBox(const std::string& text) override;
  void ShowReport(const std::string& text) override { m_platform.ShowReport(text); }
  void SetPaneText(int pane, const std::string& text) override {
    m_platform.SetPaneText(pane, text);
  }
  void Invalidate() override { m_platform.Invalidate(); }
  void RepaintNow() override { m_platform.RepaintNow(); }
  int RunDialog(DialogLogic& dialog) override;
  std::optional<std::string> AskOpenFile(const std::string& filters) override;
  std::optional<std::string> AskSaveFile(const std::string& filters) override;
  std::optional<Color> AskColor(Color initial) override;
  void DrawOnClient(const std::function<void(Surface&)>& draw) override {
    m_platform.DrawOnClient(draw);
  }
  void SetRubberBand(const std::optional<Rect>& rect) override { m_platform.SetRubberBand(rect); }
  Rect ClientRect() override { return m_platform.ClientRect(); }
  int ScreenWidth() override { return m_platform.ScreenWidth(); }
  std::unique_ptr<PrintJob> AskPrinter(const std::string& jobName) override;
  std::unique_ptr<MetafileRecorder> CreateMetafile(const Rect& window) override {
    return m_platform.CreateMetafile(window);
  }
  ClipboardOutcome CopyClientBitmap() override { return m_platform.CopyClientBitmap(); }
  ClipboardOutcome CopyMetafile(const std::vector<std::uint8_t>& metafile,
                                const std::function<void(Surface&)>& draw,
                                const Rect& box) override {
    return m_platform.CopyMetafile(metafile, draw, box);
  }
  std::optional<std::string> ClipboardText() override { return m_platform.ClipboardText(); }
  ClipboardOutcome CopyText(const std::string& text) override { return m_platform.CopyText(text); }
  std::optional<std::string> FigureRecipe(const std::string& path, const std::atomic<bool>* stop) override {
    return m_platform.FigureRecipe(path, stop);
  }
  WriteResult ExportImage(PlotState& plot, const std::string& path, const ImageSize& size,
                          const std::string& recipe) override {
    return m_platform.ExportImage(plot, path, size, recipe);
  }
  void SetTitle(const std::string& title) override { m_platform.SetTitle(title); }
  void NoteOpenedFile(const std::string& path) override { m_platform.NoteOpenedFile(path); }
  void SetToolTip(const std::string& tip) override { m_platform.SetToolTip(tip); }
  void Post(std::function<void()> work) override { m_platform.Post(std::move(work)); }
  void SetFollowTimer(double seconds) override { m_platform.SetFollowTimer(seconds); }
  bool AsksBeforeDiscarding() const override { return m_platform.AsksBeforeDiscarding(); }
  bool OffersImportDialog() const override {
    return !m_scripted && m_platform.OffersImportDialog();
  }
  std::ostream& ScriptOutput() override { return m_platform.ScriptOutput(); }
  std::vector<std::string> FontFamilies() override { return m_platform.FontFamilies(); }
  // Inside a script the work runs at once: the script's own run is the stoppable one.
  void RunStoppable(const std::function<void()>& work, const std::function<void()>& stop,
                    const std::atomic<double>* progress = nullptr) override;
  void RunOnWindowThread(const std::function<void()>& work) override {
    m_platform.RunOnWindowThread(work);
  }

 private:
  void SetScripted(bool scripted);

  WindowServices& m_platform;
  bool m_scripted = false;
  bool m_strangersRecipe = false;
  bool m_partner = false;
  std::deque<std::string> m_answers;
  Notes m_notes;
};

}  // namespace torven
