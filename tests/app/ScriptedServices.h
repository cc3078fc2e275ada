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
#include "plot/RecordingSurface.h"

namespace torven {

// Controls held as texts and flags by id.
class FakeControls : public DialogControls {
 public:
  void SetText(int id, const std::string& text) override { m_text[id] = text; }
  // An id that was never set reads as an empty text, and operator[] adds it to the map, so a
  // missing box cannot be told from an empty one.
  std::string GetText(int id) override { return m_text[id]; }
  void SetCheck(int id, bool checked) override { m_checked[id] = checked; }
  bool IsChecked(int id) override { return m_checked[id]; }
  bool IsModified(int id) override { return m_modified[id]; }
  void AddString(int id, const std::string& text) override { m_lists[id].push_back(text); }
  // The count check keeps an id without a selection apart from one at item 0; plain operator[]
  // would insert 0 and report the first item as chosen.
  int GetCurSel(int id) override { return m_selection.count(id) ? m_selection[id] : -1; }
  void SetFocus(int id) override { m_focus = id; }
  // What a user does: types into a box.
  void Type(int id, const std::string& text) {
    m_text[id] = text;
    // SetText leaves this flag alone, so a dialog can tell a user's edit from the text it filled
    // in itself.
    m_modified[id] = true;
  }

  std::map<int, std::string> m_text;
  std::map<int, bool> m_checked, m_modified;
  std::map<int, std::vector<std::string>> m_lists;
  std::map<int, int> m_selection;
  int m_focus = 0;
};

// Each question to the user takes the front entry of its queue, and an empty queue counts as
// Cancel, so a test fills the queues before the command that asks. What the program passed in is
// recorded first and is there to check even after a Cancel.
class ScriptedServices : public WindowServices {
 public:
  void MessageBox(const std::string& text) override { boxes.push_back(text); }
  void SetPaneText(int pane, const std::string& text) override { panes[pane] = text; }
  void Invalidate() override { ++repaints; }
  // The Input dialog takes the next queued answer (typed, then OK); none left: Cancel.
  int RunDialog(DialogLogic& dialog) override {
    dialogs.push_back(dialog.Template().name);
    // Made anew for each run, so nothing typed in one dialog reaches the next; OnInitDialog has to
    // fill them before an action or an answer is applied.
    FakeControls controls;
    dialog.OnInitDialog(controls);
    if (std::string(dialog.Template().name) != "InputDialog") {
      // Other dialogs: the next scripted user action sets controls and gives the button.
      if (actions.empty()) return kDialogCancel;
      auto action = actions.front();
      // The action is copied out and removed before it runs, so it may itself queue actions or
      // start another dialog without disturbing this entry.
      actions.pop_front();
      int button = action(controls);
      // Only OK reaches the dialog's OnOK, whose result may differ from the button; any other
      // button is returned as it is.
      return button == kDialogOk ? dialog.OnOK(controls) : button;
    }
    // Both texts are read before Type replaces the offered answer, and before the Cancel return,
    // so a cancelled prompt is recorded too.
    prompts.push_back(controls.GetText(kInputPrompt));
    offered.push_back(controls.GetText(kInputAnswer));
    if (answers.empty()) return kDialogCancel;
    std::string answer = answers.front();
    answers.pop_front();
    controls.Type(kInputAnswer, answer);
    return dialog.OnOK(controls);
  }
  std::optional<std::string> AskOpenFile(const std::string& filters) override {
    openFilters = filters;
    if (files.empty()) return std::nullopt;
    std::string f = files.front();
    files.pop_front();
    return f;
  }
  std::optional<Color> AskColor(Color initial) override {
    colorAskedAt.push_back(initial);
    if (colors.empty()) return std::nullopt;
    Color c = colors.front();
    colors.pop_front();
    return c;
  }
  std::optional<std::string> AskSaveFile(const std::string& filters) override {
    saveFilters = filters;
    if (saveFiles.empty()) return std::nullopt;
    std::string f = saveFiles.front();
    saveFiles.pop_front();
    return f;
  }
  void DrawOnClient(const std::function<void(Surface&)>& draw) override {
    ++clientDrawings;
    // The same surface serves each call and is not replaced between them; clientDrawings tells how
    // many drawings were made.
    draw(client);
  }
  void SetRubberBand(const std::optional<Rect>& rect) override { bands.push_back(rect); }
  Rect ClientRect() override { return clientRect; }
  int ScreenWidth() override { return screenWidth; }

  // A printer that records the job's steps; failAt names the step that fails.
  struct Printer : PrintJob {
    // The job writes its results into the services, so they can be read after the job is
    // destroyed; the services must outlive it.
    explicit Printer(ScriptedServices& s) : owner(s) {}
    // "attach" does not go through Step: it fails by giving a null surface and leaves no entry in
    // printSteps.
    Surface* PrinterSurface() override { return owner.failAt == "attach" ? nullptr : &owner.paper; }
    int PageWidth() override { return owner.pageWidth; }
    int PageHeight() override { return owner.pageHeight; }
    bool Step(const std::string& name) {
      // Recorded before the outcome is decided, so a failing step is listed as well: with failAt
      // "StartPage", a caller that stops there leaves StartDoc, StartPage.
      owner.printSteps.push_back(name);
      return owner.failAt != name;
    }
    bool StartDoc() override { return Step("StartDoc"); }
    bool StartPage() override { return Step("StartPage"); }
    bool EndPage() override { return Step("EndPage"); }
    bool EndDoc() override { return Step("EndDoc"); }
    ScriptedServices& owner;
  };
  std::unique_ptr<PrintJob> AskPrinter(const std::string& name) override {
    jobName = name;
    if (!printerChosen) return nullptr;
    return std::make_unique<Printer>(*this);
  }
  // A metafile that keeps what was drawn; its bytes are the number of calls.
  struct Metafile : MetafileRecorder {
    Surface& Drawing() override { return recording; }
    // The bytes are the fixed 1, 2, 3 whatever was drawn, so a test can recognise them if they are
    // handed on to CopyMetafile.
    std::vector<std::uint8_t> Finish() override { return {1, 2, 3}; }
    RecordingSurface recording;
  };
  std::unique_ptr<MetafileRecorder> CreateMetafile(const Rect& window) override {
    metafileWindow = window;
    if (!metafilesWork) return nullptr;
    return std::make_unique<Metafile>();
  }
  ClipboardOutcome CopyClientBitmap() override {
    ++bitmapCopies;
    return clipboard;
  }
  ClipboardOutcome CopyMetafile(const std::vector<std::uint8_t>& bytes,
                                const std::function<void(Surface&)>& draw,
                                const Rect& box) override {
    clipboardMetafile = bytes;
    RecordingSurface svg;
    // The drawing runs at once into a local recorder, and only its number of calls outlives this
    // method.
    draw(svg);
    svgCalls = svg.Calls().size();
    svgBox = box;
    return clipboard;
  }
  WriteResult ExportImage(PlotState&, const std::string& path, const ImageSize& size,
                          const std::string& recipe) override {
    // Nothing is written to the path. The arguments are recorded before exportWorks picks success
    // or failure, so a failed export still appears in exported.
    exportedRecipe = recipe;
    exported.push_back(path);
    exportedSize = size;
    return exportWorks ? WriteResult{} : WriteFailure("Cannot write " + path);
  }
  std::optional<std::string> ClipboardText() override { return clipboardText; }
  std::optional<std::string> FigureRecipe(const std::string& path, const std::atomic<bool>*) override {
    // Looked up with find so that a picture without a recipe gives nullopt, distinct from one with
    // an empty recipe, and the map stays unchanged.
    const auto it = figureRecipes.find(path);
    if (it == figureRecipes.end()) return std::nullopt;
    return it->second;
  }
  ClipboardOutcome CopyText(const std::string& text) override {
    // Stored where ClipboardText reads, so copied text can be pasted back; this happens whatever
    // outcome is returned.
    clipboardText = text;
    return clipboard;
  }
  std::ostream& ScriptOutput() override { return output; }
  bool OffersImportDialog() const override { return offersImportDialog; }
  bool AsksBeforeDiscarding() const override { return asksBeforeDiscarding; }
  void SetTitle(const std::string& text) override { title = text; }
  void SetToolTip(const std::string& text) override { toolTip = text; }
  void SetFollowTimer(double seconds) override { followTimer = seconds; }
  void RunStoppable(const std::function<void()>& work, const std::function<void()>& stop,
                    const std::atomic<double>* progress) override {
    ++stoppableRuns;
    // Called on the same thread before the work starts, so a test of stopping does not depend on
    // timing.
    if (stopAtOnce) stop();  // as Esc pressed at once
    // The hook receives the work and has to call it itself; if it does not, the work is skipped.
    if (aroundWork)
      aroundWork(work);
    else
      work();
    // Read after the work has returned, so this is the final value; runs without a progress
    // pointer add no entry.
    if (progress) progressShown.push_back(progress->load());
  }

  bool stopAtOnce = false;
  std::function<void(const std::function<void()>&)> aroundWork;  // runs the work when set
  std::optional<std::string> clipboardText;
  std::deque<std::string> answers;
  std::vector<std::string> fonts;  // the families installed; empty: any face is taken
  std::vector<std::string> FontFamilies() override { return fonts; }
  std::deque<std::function<int(FakeControls&)>> actions;
  std::deque<std::string> files;
  std::deque<std::string> saveFiles;
  std::string saveFilters;
  RecordingSurface client;  // what DrawOnClient drew
  int clientDrawings = 0;
  std::vector<std::optional<Rect>> bands;
  Rect clientRect{0, 0, 640, 480};
  int screenWidth = 1024;
  bool printerChosen = false;
  // Left empty, it matches no step name and the whole job succeeds.
  std::string failAt;  // "attach", "StartDoc", "StartPage", "EndPage" or "EndDoc"
  int pageWidth = 4800, pageHeight = 6000;
  RecordingSurface paper;
  std::vector<std::string> printSteps;
  std::string jobName;
  bool metafilesWork = true;
  Rect metafileWindow;
  // One outcome shared by CopyClientBitmap, CopyMetafile and CopyText.
  ClipboardOutcome clipboard;
  int bitmapCopies = 0;
  std::vector<std::uint8_t> clipboardMetafile;
  std::string exportedRecipe;
  std::map<std::string, std::string> figureRecipes;  // what pictures carry
  std::size_t svgCalls = 0;
  Rect svgBox;
  bool exportWorks = true;
  std::vector<std::string> exported;
  std::deque<Color> colors;
  std::vector<Color> colorAskedAt;  // the colour each colour dialog started at
  std::vector<std::string> boxes;
  std::vector<std::string> prompts;
  std::vector<std::string> offered;  // the text each Input dialog started with
  std::vector<std::string> dialogs;  // the templates run, in order
  bool asksBeforeDiscarding = false;
  ImageSize exportedSize;
  std::string title, toolTip;
  std::map<int, std::string> panes;
  double followTimer = 0;  // seconds between View > Follow's looks; 0: none
  std::string openFilters;
  int repaints = 0;
  int stoppableRuns = 0;
  bool offersImportDialog = false;
  std::vector<double> progressShown;  // the progress when each long run ended
  std::ostringstream output;
};

}  // namespace torven
