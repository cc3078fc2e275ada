// The plot window: it owns the workspace, the plot state, the exchange, the undo history and
// the window's Forth system, and wires every menu, key, mouse, paint and partner event to the
// command units (app/Commands.def) and the view gestures. It is the context commands run in.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AnsweringServices.h"
#include "app/Command.h"
#include "app/Follow.h"
#include "app/ExchangeCommands.h"
#include "app/Recipe.h"
#include "app/ScriptHost.h"
#include "app/UndoHistory.h"
#include "app/ViewGestures.h"
#include "app/WindowServices.h"
#include "data/Workspace.h"
#include "plot/PlotState.h"

namespace torven {

class PlotWindow : public CommandContext {
 public:
  // Starts the Forth engine, runs File New, then opens the files named by arguments (the
  // command line after the program's name).
  PlotWindow(WindowServices& services, std::vector<std::string> arguments);
  ~PlotWindow() override;
  PlotWindow(const PlotWindow&) = delete;
  PlotWindow& operator=(const PlotWindow&) = delete;

  // A menu command, key or partner command: value 1 marks a partner's parameters in the
  // exchange block (command 150 takes a key half). Dropped during a zoom drag.
  void OnCommand(int id, std::int32_t value = 0);
  // A command from a partner program: as OnCommand, but what it would say in a message box
  // goes to the status bar.
  void OnPartnerCommand(int id, std::int32_t value);
  // A script's command with the answer it queued for the command's question: parsed and run
  // as the command's own answer. False (nothing done) when the command asks no typed question.
  bool OnCommandWithAnswer(int id, const std::string& answer);
  // Whether the command has a handler; one without is shown disabled and cannot run.
  bool HasHandler(int id) const;
  // Paints everything from the current state; nothing when the update area is empty.
  void OnPaint(Surface& surface, const Rect& client, bool updateEmpty = false);
  // Esc while a dataset kept elsewhere is asked for its view: the asking stops (true);
  // false when nothing was asked.
  bool StopRemoteViews();

  void OnMouseMove(int x, int y) { Settled([&] { m_gestures.OnMouseMove(x, y); }); }
  void OnLButtonDown(int x, int y) { Settled([&] { m_gestures.OnLButtonDown(x, y); }); }
  void OnLButtonUp() { Settled([&] { m_gestures.OnLButtonUp(); }); }
  void OnRButtonDown(int x, int y) { m_gestures.OnRButtonDown(x, y); }
  bool Dragging() const { return m_gestures.Dragging(); }
  void OnWheel(int x, int y, double notches, ZoomAxes axes) {
    Settled([&] { m_gestures.OnWheel(x, y, notches, axes); });
  }
  void OnPanStart(int x, int y) { m_gestures.OnPanStart(x, y); }
  void OnPanEnd() { m_gestures.OnPanEnd(); }
  bool Panning() const { return m_gestures.Panning(); }
  void OnArrowKey(int dx, int dy) { Settled([&] { m_gestures.OnArrowKey(dx, dy); }); }
  void EndGesture() { m_gestures.EndGesture(); }

  // Whether a dataset was made or changed here and never saved.
  bool HasUnsavedData() const;
  bool ConfirmDiscard() override;
  // The window's title: the active dataset's file (or name), then the program's.
  std::string Title() const override;

  const UndoHistory& History() const { return m_history; }
  // The bytes the undo steps may keep (a quarter of this machine's memory unless set).
  void SetUndoBudget(std::size_t bytes, std::size_t diskBytes = 0) {
    m_history = UndoHistory(bytes, diskBytes);
  }
  // Datasets of at least this many bytes keep their undo content in a temporary file.
  void SetUndoSpillBytes(std::size_t bytes) { m_undoSpillBytes = bytes; }

  const ImageSize& ExportSize() const { return m_exportSize; }
  void SetExportSize(const ImageSize& size) { m_exportSize = size; }
  // The writers batch runs and scripts use; Ok when written.
  CommandOutcome SaveWorkspaceFile(const std::string& path);
  CommandOutcome SaveSessionFile(const std::string& path);
  CommandOutcome WriteMetafile(const std::string& path);
  CommandOutcome SaveDataFile(const std::string& path);

  // namedAs (when given) names the datasets in place of name: a recipe opens by absolute path
  // what the user opened by a shorter one.
  void OpenFile(const std::string& name, const std::string& namedAs = "");
  // Opens the files named by arguments (each split at commas, tabs and line feeds) in order.
  void OpenCommandLineFiles(const std::vector<std::string>& arguments);
  int RunForthFile(const std::string& path) override;
  int RunForthText(const std::string& text) override;
  int RunRecipe(const std::string& recipe, const std::string& name) override;
  // What the figure's recipe says now.
  std::string RecipeText() const { return m_recipe.Text(); }
  // A line typed in the console: run, and a step of the recipe when it changed anything.
  int RunConsoleLine(const std::string& line);

  // Whether there is work a crash would lose: datasets never saved, or steps since the last
  // session saved or opened.
  bool HasUnsavedWork() const;
  // Every few minutes: the recovery session written when there is unsaved work it does not
  // hold yet. Ok when nothing needed writing.
  WriteResult AutoSave();
  // A clean exit: the recovery session goes.
  void EndCleanly();
  // At start: the work of a window that crashed offered back; false when there was none.
  bool OfferRecovery();
  // A look at what View > Follow follows (the timer it set).
  void OnFollowTimer();
  bool ScriptRunning() const override { return m_scripts.Running(); }
  // Takes the dataset out of the plot and the workspace.
  void DropDataset(Dataset* dataset) override;
  // Runs work (an event's, a script word's), then repaints once if the plot changed (and the
  // readout follows a view that moved under the pointer).
  void Settled(const std::function<void()>& work);

  Workspace& GetWorkspace() { return *m_workspace; }
  const Workspace& GetWorkspace() const { return *m_workspace; }
  const PlotState& Plot() const { return *m_plot; }
  PlotState& Plot() override { return *m_plot; }

  // The partner's exchange: whether both halves of command 150 have arrived, the key they
  // form, and whether it names an attached block.
  bool ExchangeReady() const { return m_exchange.Ready(); }
  std::uint32_t ExchangeKey() const { return m_exchange.Key(); }
  bool ExchangeAttached() const { return m_exchange.Attached(); }
  void SetExchangeOpener(Exchange::Opener open) { m_exchange.SetOpener(std::move(open)); }
  // Where partners connect, for the About box.
  void SetExchangeSocket(std::string path) { m_exchange.socketPath = std::move(path); }

 private:
  // What commands reach of the window.
  const CommandCall& Call() const override { return m_call; }
  Workspace& Data() override { return *m_workspace; }
  WindowServices& Services() override { return m_services; }
  PartnerParameters Partner() const override;
  void RunStoppable(const std::function<void()>& work,
                    const std::atomic<double>* progress = nullptr) override;
  const CancelToken& Cancel() const override { return m_cancel; }
  ForthEngine& Engine() override { return m_scripts.Engine(); }
  void ClearWorkspace() override;
  void StepHistory(bool undo) override;
  std::string& FitReport() override { return m_fitReport; }
  ImageSize& LastExportSize() override { return m_exportSize; }
  std::string& SessionPath() override { return m_sessionPath; }
  Recipe& GetRecipe() override { return m_recipe; }
  // A script's answers are its own: the script is the step.
  void NoteAnswer(const std::string& answer) override {
    if (!ScriptRunning()) m_answers.push_back(answer);
  }
  void RecordAs(int id, const std::vector<std::string>& answers) override {
    if (!ScriptRunning()) m_recordAs = {id, answers};
  }
  void NoteOpened(const std::string& path, const std::string& digest = "") override;
  void NoteSessionSaved() override { m_savedRecipe = m_recipe.Text(); }
  FollowState& Following() override { return m_follow; }
  // The recipe's step of a command the user gave that changed data or the plot; of a gesture
  // (a view, a dataset chosen) after any event.
  void RecordCommand(const CommandCall& call);
  void RecordGesture();
  // After a step: what it left chosen and in view, so that only later changes are steps.
  void NoteRecorded();
  std::vector<const Dataset*> DatasetOrder() const;
  int ActiveIndex() const;
  Exchange& Partners() override { return m_exchange; }

  // Runs a command as the call given, recorded for undo, then repaints once if the plot
  // changed.
  void Dispatch(const CommandCall& call, const std::function<void()>& run);
  // Runs a command, recording what it does to the workspace when it is one that changes
  // datasets (and no other is being recorded).
  void RunRecorded(int id, const std::function<void()>& command);
  // A dataset taken out of the workspace: kept by the step being recorded, or until a running
  // script ends, else freed.
  void Discard(std::unique_ptr<Dataset> dataset);
  // False, with a message and nothing changed, when a step's points cannot be exchanged.
  bool ApplyStep(UndoStep& step, bool undo);

  // Every command asks its questions through m_services, which answers them from a running
  // script's queue while one runs.
  AnsweringServices m_answering;
  WindowServices& m_services;
  // The plot refers to the workspace's datasets: it is declared after it, so it goes first.
  std::unique_ptr<Workspace> m_workspace;
  std::unique_ptr<PlotState> m_plot;
  std::uint64_t m_shownRevision = ~std::uint64_t(0);  // the plot's, as last repainted
  Exchange m_exchange;
  CancelToken m_cancel;  // the stop of the work running beside the window
  bool m_remoteNotice = false;  // the status pane says a view is being asked for
  FollowState m_follow;
  ScriptHost m_scripts{*this, m_answering, m_cancel};
  ViewGestures m_gestures{*this};
  UndoHistory m_history;
  std::size_t m_undoSpillBytes = std::size_t(64) << 20;
  UndoStep* m_recording = nullptr;  // the step being recorded
  CommandCall m_call;               // the command being run
  std::vector<std::string> m_arguments;
  ImageSize m_exportSize;   // the Export dialog's last size (width 0: none yet)
  std::string m_fitReport;  // the last fit's report (empty: no fit yet)
  std::string m_sessionPath;
  Recipe m_recipe;
  std::vector<std::string> m_answers;  // given to the command being run
  const UndoStep* m_lastPushed = nullptr;  // the undo step the command being run made
  bool m_changedWithoutStep = false;        // it changed a dataset too large to keep a step of
  bool m_saysUndone = false;                // the status text is an undo's or a redo's
  std::optional<std::pair<int, std::vector<std::string>>> m_recordAs;  // see RecordAs
  int m_recordedActive = -1;
  bool m_typedLine = false;  // a console line is running: it is the step
  std::string m_savedRecipe = Recipe().Text();  // as the last session saved or opened had it
  std::string m_recoveredRecipe;                // as the recovery session has it
  std::uint64_t m_recoveredRevision = 0;
  std::array<float, 4> m_recordedWindow{};
};

}  // namespace torven
